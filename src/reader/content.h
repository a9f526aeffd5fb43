// Title content loading: a title's stretch of the log read again and turned
// into display lines in the content line table.
//
// A title keeps only where its lines are; whoever needs its text (the content
// view, the output commands, posts, log organization) calls load_content,
// uses the lines in `content_lines` and frees them with free_content_lines.
// The loader wraps log lines at 80 columns without splitting a double-byte
// character, applies backspaces, counts TABs to their tab stop in display
// loads, and, with ka_mode on, removes the lines that the "カ" block of the
// configuration declares uninteresting.
//
// Table layout, which every caller relies on: slot i holds line i + 1; the
// lines occupy slots 0, 1, ... without gaps; the slot after the last line is
// null; at most 999 lines are loaded, so slot 999 is always null. Each line
// is a zero-terminated far-heap text of at most 80 display columns that ends
// with LF when it ends a line of the log (a wrapped piece has none).
#pragma once

#include <cstdint>

namespace rova {

struct TitleRecord;

constexpr int kContentSlots = 1000;
constexpr int kContentLineLimit = 999;
constexpr int kContentColumns = 80;

// The content line table.
extern char* content_lines[kContentSlots];

// Loads rec's content into the table. for_display 1 (the content view):
// TABs count to the next tab stop and, with ka_mode 2 or more, trailing
// empty lines are dropped; 0 for every other caller. Returns the number of
// lines loaded plus 1, or 0 when the title has no content (rec missing, an
// empty stretch, or its start not reachable in the log). The table must have
// been emptied with free_content_lines: the loader only sets the slots to
// null. No memory for a line: "メモリ獲得に失敗" on the message line and the
// lines loaded so far stay (filtered as usual).
int load_content(TitleRecord* rec, int for_display);

// Frees slot i and sets it null.
void free_content_line(int i);
// Frees the slots from 0 up to the first null one.
void free_content_lines();
// The number of lines in the table (slots before the first null one).
int content_line_count();

// 1 or 2 when the first "カ" entry of kind '1' or '2' whose text is a prefix
// of line is of that kind; else 0.
int match_line_filter(const char* line);

// For each "カ" entry of kind '3' in order, match_content_pattern (its text,
// k); the first nonzero result, else 0.
int match_multiline_filters(int k);

// Matches a condition of the pattern language (reader/script_pattern.h)
// against the content lines from slot k on: '\l' and '\n' move to the next
// slot (the match fails when it is null), captures are tested but kept
// nowhere. Returns the number of lines the match covers (1 plus the line
// moves), or 0 when it does not match; an empty pattern never matches.
int match_content_pattern(const char* pattern, int k);

}  // namespace rova
