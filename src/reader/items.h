// The item recognizers: the titles inside an area.
//
// A line that the area step passed on is offered, in this order, to the
// member information of a home party, the forum message header, the
// home-party message header, and then the other-line tests of
// classify_item_line: new meeting rooms, message text, library headers and
// entries, billing lines, title-list lines, home-party entry lines, mail
// lines, absence notices, bulletin-board, news, notice and news-flash rows,
// the room and library name rows, information-service rows and the
// clipboard line.
#pragma once

namespace rova {

// A recognizer's answer when the line is not of its shape: the next test
// runs (the same value as the page recognizers' kItemNotMine).
constexpr int kItemGoOn = 3;

// The other-line tests on line (results as recognizers.h's kItem*).
int classify_item_line(char* line);

// All item recognizers on reader.line_buf, in their order.
int recognize_items();

}  // namespace rova
