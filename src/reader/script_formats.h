// Log formats defined by the script file: the engine that runs its records
// over the lines of a log.
//
// Each record of the script (config/script_file.h) pairs a condition in the
// pattern language (reader/script_pattern.h) with an action text. For every
// line the reading loop gives it, the engine tries the records in order; the
// first whose condition matches makes the title:
//   - t1 is the kind of the titles it makes (below 127 an item, 127 a
//     hidden stretch, 128 and above an area header);
//   - t2 & 3 is the class (0 to 3): classes 1, 2 and 3 mark their titles
//     with pattern_class1, pattern_class2 or list_line, and classes 2 and 3
//     put a gap separator between messages whose numbers do not follow on;
//     t2 of 10 or more merges consecutive titles of kind t1 into one;
//   - t3, when not 0, is the kind of the group header the titles stand
//     under ("- HEAD(n)" is made when none is found in the current area).
// The action text fills the title's text (a template over the captures),
// ID, message number, commented number and count, and the 26 text
// variables that live across the lines of a file.
//
// Line escapes of a condition ('\l', '\n') read the log ahead through the
// reader's line functions; the reader's place (position, line count, title
// lines, carried byte) is put back afterwards: all of it when the record
// fails, and up to the last line read when it matches, so that the reading
// loop reads that line next. A condition with one escape thus looks at the
// next line without taking it.
#pragma once

#include <cstdint>

namespace rova {

// The line as the reading loop gives it (reader.line_buf). Results as the
// script step of the loop takes them (reader/recognizers.h): 0 no record
// took the line (or it begins with the skip prefix), 1 taken, -1 an append
// failed for lack of memory (already reported; the load ends).
int match_script_records(const char* line);

// out (at least 81 bytes) receives text (at most 80 bytes). With mode '%',
// '^' or '~' the script's aliases are looked at first, in table order up to
// the first empty name: the first whose name is a prefix of text gives its
// value instead.
void alias_translate(char* out, const char* text, int mode);

// The variable named by the variable character v ('1'-'9', 'A'-'J' through
// capture_map, 'a'-'z' the text variables, anything else the line) through
// alias_translate with mode, read as the number of its first five decimal
// digits wherever they stand (12-34 gives 1234); 0 without a digit.
uint32_t script_var_number(int v, int mode);

}  // namespace rova
