// Mail, bulletin boards, news and the other pages of the service.
//
// These are the item recognizers for everything that is not a forum
// message or a library line: mail lists (three column layouts, and the
// mails that came through the internet gateways), the user's own posts,
// absence notices, bulletin-board, news, notice and news-flash rows with the
// clipboard, information-service rows, member information, home-party entry
// lines and the billing pages. The area step and classify_item_line call
// them at their places in the order of the item recognizers; each works on
// reader.line_buf (a cleaned line, at most 80 bytes) with reader.prev_line
// beside it, and on the reader state of reader/reader_state.h.
//
// Results are those of classify_item_line (kItem* in reader/recognizers.h),
// plus kItemNotMine: "not this shape, go on with the next test".
//
// A recognizer that needs a following line either looks at it (reads it
// and puts the file position back) or consumes it (stays after it and
// counts it in reader.line_count and reader.title_lines). The end of the
// file during either ends the load normally with the titles made so far
// (kItemEndOfFile).
#pragma once

#include "reader/reader_state.h"

namespace rova {

constexpr int kItemNotMine = 3;

// Member information, the first of the item recognizers: when hp_mode is 4
// the line becomes the member-information title of member_id (kItemHeader,
// by member_info_title); otherwise kItemNotMine.
int member_info_title();
inline int recognize_member_info() { return reader.hp_mode == kHpModeMember ? member_info_title() : kItemNotMine; }

// The own post for page code 16, 17, 27, 28 or 36 (a mail just sent),
// called from the area step with cur_start / cur_line at the header
// position. 1 when an append failed, -2 when the file ended during the
// look-ahead, 0 otherwise.
int make_own_post(int code);

// The billing pages (monthly and daily). kItemAppended / kItemNone /
// kItemFailed / kItemEndOfFile, or kItemNotMine when the line is no billing
// line.
int classify_billing_line(char* line);

// Home-party entry lines (a line whose first byte is a lead byte), then mail
// lines in the three layouts, absence notices, bulletin-board rows and the
// news, notice and news-flash rows. kItemNotMine when none of them fits.
int classify_page_lines(char* line);

// Information-service rows and the clipboard line, after the room and
// library name rows; kItemNone for anything else.
int classify_info_lines(char* line);

// A one-line list entry of `kind` (5, 11, 14, 24): an entry only when an
// empty line follows (which is consumed). kItemAppended also when the line
// turned out not to be an entry; kItemFailed / kItemEndOfFile.
int list_row_item(char* line, int kind);

// Splits a gateway mail's "From: " line into the sender's name (up to 17
// bytes, name17 holds 18) and address (up to 8 bytes, addr8 holds 9).
void parse_gateway_sender(const char* from_line, char* name17, char* addr8);

}  // namespace rova
