// The recognizers' call points in the reading loop.
//
// For every line that reaches them, the reading loop asks, in this order:
//   1. the script records, when a script defines the log format;
//   2. the command and page-heading recognizer, which follows the moves
//      between the service's areas, may append area headers, and may
//      consume the line;
//   3. the item recognizers (messages, mails, list lines, pages).
// Each is a function pointer in `recognizers`, so a test can put its own in
// place; recognizers_reset() restores the built-in ones. They find the line
// in reader.line_buf (cleaned, at most 80 bytes), the line before it in
// reader.prev_line, its position in reader.line_start and its 0-based line
// number in reader.line_index; a title they append starts at reader.cur_start
// / reader.cur_line, which they set.
//
// The built-in ones are the area step (areas.h: commands typed at the
// service's prompts and its page headings) and the item recognizers
// (items.h: messages, mails, list lines and pages, in their fixed order).
// The script step runs the records of the script file (script_formats.h);
// it is only reached when a script was loaded.
#pragma once

namespace rova {

// Results of the area step.
constexpr int kAreaPassOn = 0;    // not consumed: the item recognizers run
constexpr int kAreaConsumed = 1;  // consumed: next line
constexpr int kAreaFailed = -1;   // an append failed: the load stops

// Results of the item step (as classify_item_line gives them).
constexpr int kItemEndOfFile = -2;  // the recognizer read to the end of the file
constexpr int kItemFailed = -1;     // an append failed: the load stops
constexpr int kItemNone = 0;
constexpr int kItemAppended = 1;
constexpr int kItemHeader = 2;      // an area or room header or a list title: last_msg_no = 0

// Results of the script step.
constexpr int kScriptPassOn = 0;
constexpr int kScriptHandled = 1;
constexpr int kScriptStop = -1;

struct Recognizers {
    int (*script_records)();   // reader.line_buf holds the line; cur_start/cur_line are set
    int (*area_line)();        // commands typed at a prompt and page headings
    int (*item_line)();        // member information, message headers, other items
};

extern Recognizers recognizers;

void recognizers_reset();

// The built-in recognizers.
int recognize_script_records();
int recognize_area_line();
int recognize_item_line();

}  // namespace rova
