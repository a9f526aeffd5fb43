// The content view: one title's text page by page, with the title list's
// marks and moves, handing control back to the list with a code that says
// where to go next.
//
// The page buffer is the content line table (reader/content.h), loaded
// when the view opens and released on every return. Rows 3 to
// screen_lines-2 show P = screen_lines - 4 lines; row 2 shows the title's
// group header on the first page and the title itself on later pages.
#pragma once

#include <array>
#include <cstdint>

#include "screen/auto_display.h"
#include "screen/commands.h"

namespace rova {

struct TitleRecord;

// Results of content_view_run.
constexpr int kViewBack = 0;           // back to the list
constexpr int kViewNext = 1;           // the next title
constexpr int kViewPrevious = -1;      // the previous title
constexpr int kViewJumpForward = 2;    // forward to the record with jump_target
constexpr int kViewJumpBackward = -2;  // backward to it
constexpr int kViewLogChanged = kLeaveLogChanged;  // the log file changed while a child ran
constexpr int kViewLogDeleted = kLeaveLogDeleted;  // ... or was deleted

// One highlight byte per display line; a set byte draws the line in colour
// 36 instead of 12. Cleared when the view opens; the text search sets them.
extern std::array<uint8_t, 1000> highlight_flags;
void clear_highlight_flags();

// Shows rec's content; see the result codes above. A title without content
// returns kViewBack at once.
int content_view_run(TitleRecord* rec);

// Draws display line i (0-based) of the content line table at the output
// position, in colour 36 when its highlight flag is set, else 12, with the
// body-text marks on; the rest of the row is blanked.
void draw_body_line(int i);

// True when the unread moves (未←/未→, 次項 after the view) stop at rec:
// the end-of-data record always; never a separator or a title without
// content; with jump_mode 1 or 2 never an area header; with jump_mode 2 and
// read tracking on (modes 1 to 4) never a read title.
bool is_unread_target(TitleRecord* rec, int jump_mode);

// The number the status line gives the view's end record (the end-of-data
// record, or one past the last title while the log is still being read).
int view_title_end();

// What row 2 shows on a later page of a title.
struct Row2State {
    bool drawn = false;   // the title itself was drawn for this page
    uint16_t flags = 0;   // with these marks
};

// Before each key of the view and the auto display: marks rec read when
// its last line is on the page, then draws the status line and row 2 (the
// group header on the first page, the title itself once per later page).
void draw_view_status(TitleRecord* rec, int first_line, int last_line, int line_count, Row2State* row2);

// Draws row 2 with rec itself: mark character and title text, padded to 80
// columns, in the colours of its marks.
void draw_title_row(TitleRecord* rec);

}  // namespace rova
