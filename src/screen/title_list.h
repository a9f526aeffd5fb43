// The title list: the program's main screen. It shows the records of the
// current view one per line with their marks, keeps the cursor on one of
// them and turns every key into a command.
//
// title_list_run is called by the driver once per loaded log with a start
// position and returns what the driver is to do next. Its state (cursor,
// page) is list_state in screen/navigation.h.
#pragma once

#include <cstdint>

#include "screen/commands.h"

namespace rova {

struct TitleRecord;

// Results of title_list_run.
constexpr int kListQuit = 0;
constexpr int kListTypedFile = -1;     // load the name put into current_log
constexpr int kListPrevFile = -2;
constexpr int kListNextFile = -3;
constexpr int kListReload = kLeaveLogChanged;  // the log changed while a child program ran
constexpr int kListDeleted = kLeaveLogDeleted;  // the log was deleted meanwhile

// start: 0 the first shown record; n > 0 the first n items are marked read
// and the list starts after them; -1 the first unread item; -2 after the
// last read item (both only once the reader has finished the log, else the
// top). Returns kList* or n > 0 (load log file n). The log file is closed
// when it returns.
int title_list_run(int32_t start);

// The start record for `start` (marks the first n items read for n > 0).
TitleRecord* list_start_record(int32_t start);

// One list line for rec at row number - page_top.number + 3, as the cursor
// line or as a normal line.
void draw_list_line(TitleRecord* rec, bool cursor);

// The whole list screen again: header, labels, the page, status.
void list_redraw();

}  // namespace rova
