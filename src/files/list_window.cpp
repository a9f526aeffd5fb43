/*
 * Draws a pick list and runs its key loop. run_list_window draws the whole window once, then turns
 * each movement key into a ListPager move and repaints the rows and arrows, until Return or ESC
 * ends the loop. The pager holds the position, and the caller's line function gives the text of
 * each visible row. g_active carries the running window and pager to the resize hook, which takes
 * no arguments.
 */
#include "files/list_window.h"

#include <algorithm>
#include <vector>

#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "screen/commands.h"
#include "screen/con_hooks.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/screen_state.h"

namespace rova {


namespace {

constexpr const char* kArrowUp = "↑"_sj;
constexpr const char* kArrowDown = "↓"_sj;
constexpr const char* kWideBlank = "　"_sj;   // a full-width blank

constexpr int kColorNormal = 6;
constexpr int kColorArrowUp = 15;
constexpr int kColorArrowDown = 16;
constexpr int kColorFrame = 33;
constexpr int kColorCursor = 34;

// Byte length of the character at text[i].
int char_len(const std::string& text, std::size_t i) {
    // A lead byte at the very end, or without a valid trail byte, counts as one byte, so a walk by
    // char_len never runs past the text.
    return i + 1 < text.size() && sjis_is_lead(static_cast<uint8_t>(text[i])) &&
                   sjis_is_trail(static_cast<uint8_t>(text[i + 1]))
               ? 2
               : 1;
}

// The end of the text that fits `width` columns, with ".." in front when
// something was left out (a long path keeps its last elements in sight).
std::string tail_columns(const std::string& text, int width) {
    if (sjis_columns(text) <= width) return text;
    std::vector<std::size_t> starts;
    // Starts are gathered from the front because a trail byte cannot be told from a single byte
    // when reading backwards. With width 10, "C:\LOGS\APRIL" keeps its last 8 columns and becomes
    // "..GS\APRIL".
    for (std::size_t i = 0; i < text.size(); i += static_cast<std::size_t>(char_len(text, i))) starts.push_back(i);
    int cols = 2;
    std::size_t from = text.size();
    for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
        const int w = static_cast<int>(from - *it);  // bytes = columns
        if (cols + w > width) break;
        cols += w;
        from = *it;
    }
    return ".." + text.substr(from);
}

// The window being shown, for the redraw after a resize.
struct Active {
    const ListWindow* win = nullptr;
    ListPager* pager = nullptr;
    void (*below)() = nullptr;  // the screen's own redraw
};
Active g_active;

void draw_row(const ListWindow& w, const ListPager& p, int r) {
    const int idx = p.top + r;
    con_locate(w.col + 1, w.row + 1 + r);
    if (idx < p.count) {
        con_set_color(idx == p.cursor ? kColorCursor : kColorNormal);
        con_put_text(fit_columns(w.line(idx), w.width).c_str());
    } else {
        con_normal();
        con_put_text(std::string(static_cast<std::size_t>(w.width), ' ').c_str());
    }
    con_normal();
}

void draw_arrows(const ListWindow& w, const ListPager& p) {
    const int bottom = w.row + p.rows + 1;
    con_locate(w.col + w.width - 2, bottom);
    con_set_color(p.top > 0 ? kColorArrowUp : kColorFrame);
    // The blank is as wide as an arrow, so it wipes one drawn earlier once nothing lies above.
    con_put_text(p.top > 0 ? kArrowUp : kWideBlank);
    con_locate(w.col + w.width, bottom);
    const bool more = p.top + p.rows < p.count;
    con_set_color(more ? kColorArrowDown : kColorFrame);
    con_put_text(more ? kArrowDown : kWideBlank);
    con_normal();
}

void draw_rows(const ListWindow& w, const ListPager& p) {
    for (int r = 0; r < p.rows; ++r) draw_row(w, p, r);
    draw_arrows(w, p);
    con_flush();
}

void draw_window(const ListWindow& w, ListPager& p) {
    // The row count is read from the screen again and the pager clamped before drawing, because a
    // resize may have left the cursor below the last row.
    p.rows = list_window_rows();
    p.clamp();
    con_draw_window(w.col, w.row, p.rows, w.width, tail_columns(w.title, w.width).c_str(), kListWindowFooter);
    draw_rows(w, p);
}

void redraw_after_resize() {
    if (g_active.below) g_active.below();
    if (g_active.win && g_active.pager) draw_window(*g_active.win, *g_active.pager);
}

}  // namespace

void ListPager::up() {
    if (cursor <= 0) return;
    --cursor;
    if (cursor < top) top = cursor;
}

void ListPager::down() {
    if (cursor >= count - 1) return;
    ++cursor;
    if (cursor >= top + rows) top = cursor - rows + 1;
}

void ListPager::page_back() {
    if (top < rows) {
        top = 0;
        cursor = 0;
        return;
    }
    top -= rows;
    cursor -= rows;
}

// With 45 entries, 20 rows, top 20 and cursor 30, top becomes 40 and the cursor stops at 44
// instead of 50.
void ListPager::page_forward() {
    if (top + rows >= count) {
        cursor = std::max(0, count - 1);
        return;
    }
    top += rows;
    cursor = std::min(cursor + rows, count - 1);
}

void ListPager::show_aligned(int i) {
    cursor = std::clamp(i, 0, std::max(0, count - 1));
    // Integer division finds the page start: entry 25 with 20 rows gives top 20.
    top = rows > 0 ? cursor / rows * rows : 0;
}

// The order matters: rows is made at least 1, then the cursor is put inside the list, then top is
// fitted to it. If rows shrinks from 20 to 10 with top 0 and cursor 15, top becomes 6.
void ListPager::clamp() {
    if (rows < 1) rows = 1;
    cursor = std::clamp(cursor, 0, std::max(0, count - 1));
    top = std::clamp(top, 0, cursor);
    if (cursor >= top + rows) top = cursor - rows + 1;
}

int list_window_rows() { return std::max(1, screen_state.screen_lines - 5); }

int run_list_window(const ListWindow& win, ListPager& pager) {
    const Active saved = g_active;
    ScreenHookScope redraw(screen_hooks.redraw, redraw_after_resize);
    g_active = {&win, &pager, redraw.below()};
    draw_window(win, pager);
    int result = -1;
    for (;;) {
        const uint8_t c = key_command(static_cast<uint8_t>(con_read_command_key(0)));
        if (c == cmd::esc) break;
        if (c == cmd::ret) {
            if (pager.count > 0) {
                result = pager.cursor;
                break;
            }
            continue;
        }
        switch (c) {
            case cmd::up: pager.up(); break;
            case cmd::down: pager.down(); break;
            case cmd::left: pager.page_back(); break;
            case cmd::right: pager.page_forward(); break;
            default: continue;  // other commands do nothing here
        }
        draw_rows(win, pager);
    }
    g_active = saved;
    return result;
}

// A double-byte character has two bytes and two columns, a half-width one has one of each, so the
// byte length is the column count.
int sjis_columns(const std::string& text) { return static_cast<int>(text.size()); }

std::string fit_columns(const std::string& text, int width) {
    if (width <= 0) return {};
    if (sjis_columns(text) <= width) return text + std::string(static_cast<std::size_t>(width - sjis_columns(text)), ' ');
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const int n = char_len(text, i);
        // One column is kept for '~'. A double-byte character that would reach into it is left out
        // and a blank fills the gap: "abc" and two such characters in width 5 give "abc ~".
        if (static_cast<int>(out.size()) + n > width - 1) break;
        out.append(text, i, static_cast<std::size_t>(n));
        i += static_cast<std::size_t>(n);
    }
    out.resize(static_cast<std::size_t>(width - 1), ' ');
    return out + "~";
}

}  // namespace rova
