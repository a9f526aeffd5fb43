// The framed pick-list window shared by the directory listing and the log
// file chooser: a box over the current screen, one entry per row, the row
// under the cursor in the cursor colour, arrows on the bottom frame when
// entries lie above or below the page, and the keys ↑ ↓ ← → Return ESC.
//
// Moving the cursor and the page (ListPager) is plain arithmetic, kept apart
// from the drawing so that it can be checked on its own.
#pragma once

#include <functional>
#include <string>

#include "platform/sjis_text.h"

namespace rova {

// The footer of both windows.
inline constexpr const char* kListWindowFooter = "↑,↓,←,→,ﾘﾀｰﾝ,ESC"_sj;

// The cursor and the first row of a list of `count` entries shown `rows` at
// a time (indexes from 0).
struct ListPager {
    int count = 0;
    int rows = 1;
    int top = 0;
    int cursor = 0;

    // One entry up / down, the page following the cursor by one row at its
    // edges; nothing at the first / last entry.
    void up();
    void down();
    // One page back; to the first entry when there is no full page before.
    void page_back();
    // One page forward; on the last page, to the last entry.
    void page_forward();
    // Puts the cursor on entry i, on the page of `rows` entries that holds
    // it (pages start at 0, rows, 2 * rows ...).
    void show_aligned(int i);
    // Keeps top and cursor inside the list after count or rows changed.
    void clamp();
};

struct ListWindow {
    int col = 1;     // left frame column
    int row = 1;     // top frame row
    int width = 40;  // columns inside the frame
    std::string title;  // Shift-JIS, cut to the width when drawn
    // The text of entry i: Shift-JIS, at most `width` columns (padded here).
    std::function<std::string(int)> line;
};

// Rows inside both windows: screen_lines - 5.
int list_window_rows();

// Runs the window on `pager` (count set by the caller; rows are taken from
// the screen). Returns the index chosen with Return, or -1 for ESC. The
// window is left on the screen; the caller redraws its own screen. When the
// terminal changes size, the screen below redraws itself and the window is
// drawn again over it.
int run_list_window(const ListWindow& win, ListPager& pager);

// Columns a Shift-JIS text takes (a double-byte character two).
int sjis_columns(const std::string& text);
// The text padded with blanks to `width` columns; a longer one is cut
// (never inside a double-byte character) and ends in '~' to show the cut.
std::string fit_columns(const std::string& text, int width);

}  // namespace rova
