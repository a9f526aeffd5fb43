// Forum messages and libraries, and home-party messages.
//
// Inside a forum the service shows meeting-room messages one after another,
// each opened by a fixed-layout header line followed by a line in
// parentheses, and lists of titles, files and rooms in fixed columns. This
// file recognises those lines: the message headers of both layouts (with the
// paging of "SET DLM ON", deleted messages, room changes and gap
// separators), home-party message headers with their comment references, new
// meeting rooms, library headers and entries, the title-list lines of rooms
// and libraries, and the room and library name rows that fill the forum's
// name tables.
#pragma once

#include <cstdint>

#include "reader/pages.h"         // kItemNotMine
#include "reader/reader_state.h"  // hp_mode

namespace rova {

// Reads a decimal number: blanks before the first digit are skipped, then
// digits are taken; at most 5 bytes are examined. 0 when no digit came.
uint32_t parse_number(const char* text);

// A two-digit field: a digit or a blank (counting as 0) followed by a digit.
// -1 for anything else.
int parse_two_digits(const char* text);

// forum_name = the bytes of text up to its first blank (a double-byte
// character taken whole), at most 18 bytes.
void set_forum_name_from(const char* text);

// The number of the message commented on, from the "Re" references in text
// (R, e or E, then an optional one- or two-byte mark, then the number); the
// last reference wins. 0 when there is none.
uint32_t find_comment_ref(const char* text);

// Appends a meeting-room header made from prev_line for the message whose
// second header line (from its "(") is `paren`. 1 when the append failed.
int make_room_header(const char* paren);

// Item recognizers (results as classify_item_line, or kItemNotMine when the
// line is not of their shape). Both message headers begin with three
// digits, which is tested here for every line; the rest of each test is
// forum_message_header and hp_message_header.
inline bool begins_with_three_digits(const char* line) {
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return digit(line[0]) && digit(line[1]) && digit(line[2]);  // a short line ends at its zero
}
int forum_message_header(const char* line);
int hp_message_header(const char* line);
inline int recognize_forum_message(const char* line) {
    return begins_with_three_digits(line) ? forum_message_header(line) : kItemNotMine;
}
inline int recognize_hp_message(const char* line) {
    return reader.hp_mode == kHpModeTitles || !begins_with_three_digits(line) ? kItemNotMine
                                                                              : hp_message_header(line);
}

// The forum and library lines of the other-line tests, in their order:
// tests 1 to 5 (new rooms, message text, library headers, library entries),
// tests 7 and 8 (title-list lines with title_split), and the room and library
// name rows (which take note and answer kItemNotMine).
int classify_forum_lines_head(char* line);   // tests 1-5
int classify_forum_lines_lists(char* line);  // tests 7-8
void note_room_name_rows(const char* line);  // the name rows

}  // namespace rova
