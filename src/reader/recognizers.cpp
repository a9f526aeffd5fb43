#include "reader/recognizers.h"

namespace rova {

Recognizers recognizers = {recognize_script_records, recognize_area_line, recognize_item_line};

void recognizers_reset() {
    recognizers = {recognize_script_records, recognize_area_line, recognize_item_line};
}

// Script-defined formats are matched by the script layer; without one,
// nothing is handled here.
int recognize_script_records() { return kScriptPassOn; }

// Not built yet: no command line or page heading is recognised, so no area
// header is made and every line goes on to the item recognizers.
int recognize_area_line() { return kAreaPassOn; }

// Not built yet: no message, mail, list line or page is recognised.
int recognize_item_line() { return kItemNone; }

}  // namespace rova
