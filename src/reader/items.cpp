// The order in which the item recognizers are asked.
#include "reader/items.h"

#include "reader/forum.h"
#include "reader/pages.h"
#include "reader/reader_state.h"
#include "reader/recognizers.h"

namespace rova {

// Offers a line to one recognizer after another and returns the first answer other than kItemGoOn.
// The message header tests decline with kItemNotMine, so the chain holds only while both constants
// are equal.
static_assert(kItemGoOn == kItemNotMine);

int classify_item_line(char* line) {
    int v = classify_forum_lines_head(line);
    if (v != kItemGoOn) return v;
    v = classify_billing_line(line);
    if (v != kItemGoOn) return v;
    v = classify_forum_lines_lists(line);
    if (v != kItemGoOn) return v;
    v = classify_page_lines(line);
    if (v != kItemGoOn) return v;
    // Gives no verdict, so a name row still goes on to the last test.
    note_room_name_rows(line);
    v = classify_info_lines(line);
    // Callers get kItemNone for an unclaimed line, not kItemGoOn.
    return v == kItemGoOn ? kItemNone : v;
}

int recognize_items() {
    char* line = reader.line_buf;
    int v = recognize_member_info();
    if (v != kItemGoOn) return v;
    v = recognize_forum_message(line);
    if (v != kItemGoOn) return v;
    v = recognize_hp_message(line);
    if (v != kItemGoOn) return v;
    return classify_item_line(line);
}

}  // namespace rova
