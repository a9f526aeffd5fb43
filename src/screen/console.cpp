// The console layer on the console device: cells at the output position,
// text with tabs, line ends and marks, messages, questions, the window and
// gauge, the line modes and the set-up around the run and child programs.
#include "screen/console.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "platform/console/break_state.h"
#include "platform/console/termination.h"
#include "platform/console/terminal_console.h"
#include "platform/hooks.h"
#include "platform/process.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "screen/con_hooks.h"
#include "screen/keyboard.h"
#include "screen/screen_state.h"

namespace rova {
namespace {

constexpr const char* kPressAnyKey =
    " : 何かｷｰを押してください。"_sj;
constexpr const char* kEscToStop = "ESCｷｰで中断"_sj;
constexpr const char* kGaugeScale = "0%   10   20   30   40   50   60   70   80   90  100%";
constexpr const char* kGaugeBar = "|----+----+----+----+----+----+----+----+----+----|";

std::unique_ptr<ConsoleDevice> g_terminal;
ConsoleDevice* g_device = nullptr;

// Where the next cell goes and in which attribute (the display BIOS's
// output position), and how the FM-R would have written it: 0 through the
// display BIOS, 1 to text video memory. Both land in the same cells here;
// machine type 3 still differs in how texts are converted.
struct Output {
    int col = 1;
    int row = 1;
    uint8_t attr = 0x07;
    int path = 0;
    uint64_t shown_generation = ~0ull;
    int shown_cursor_col = -1, shown_cursor_row = -1;
    bool shown_cursor_on = false;
} g_out;

// The message on the message line, for the redraw after a resize: it stays
// until the next key read, whatever size the screen has meanwhile.
char g_message_line[CellGrid::kCols + 1] = {};

uint8_t colour(int index) {
    if (index < 0 || index >= kColorCount) return 0x07;
    return settings.color_table[static_cast<size_t>(index)];
}

int tab_width() { return settings.tab_width < 1 ? 1 : settings.tab_width; }

// One cell at the output position; cells beyond the row's end are lost.
void put_cell(uint8_t code) {
    ConsoleDevice& d = con_device();
    if (g_out.row >= 1 && g_out.row <= d.text_lines() && g_out.col >= 1 && g_out.col <= CellGrid::kCols)
        d.grid().put_byte(g_out.col - 1, g_out.row - 1, code, g_out.attr);
    ++g_out.col;
}

// A double-byte character: two cells (a blank when only one is left).
void put_pair(uint8_t lead, uint8_t trail) {
    ConsoleDevice& d = con_device();
    if (g_out.row >= 1 && g_out.row <= d.text_lines() && g_out.col >= 1 && g_out.col <= CellGrid::kCols)
        d.grid().put_pair(g_out.col - 1, g_out.row - 1, lead, trail, g_out.attr);
    g_out.col += 2;
}

// Machine type 3: the text is converted into one buffer of cells and written
// with a single call.
void put_text_buffered(const char* text) {
    const int w = tab_width();
    const bool marks = screen_state.body_text && settings.mark_mode != 0;
    const bool tab_marks = screen_state.body_text && settings.mark_mode == 2;
    std::string cells;  // Shift-JIS bytes, one per cell (pairs as pairs)
    int col = g_out.col;
    bool line_end = false;
    for (size_t i = 0; text[i]; ++i) {
        auto c = static_cast<uint8_t>(text[i]);
        if (c == '\t') {
            int n = 0;
            do {
                cells.push_back(tab_marks ? (n == 0 ? '\xA5' : '.') : ' ');
                ++n;
                ++col;
            } while ((col - 1) % w != 0);
        } else if (c == '\n') {
            line_end = true;
            break;
        } else if (sjis_pair_at(text, static_cast<int>(i))) {
            cells.push_back(text[i]);
            cells.push_back(text[i + 1]);
            ++i;
            col += 2;
        } else {
            cells.push_back((c < 0x20 || c > 0xDF) ? ' ' : static_cast<char>(c));
            ++col;
        }
    }
    for (size_t i = 0; i < cells.size(); ++i) {
        if (sjis_pair_at(cells.c_str(), static_cast<int>(i))) {
            put_pair(static_cast<uint8_t>(cells[i]), static_cast<uint8_t>(cells[i + 1]));
            ++i;
        } else {
            put_cell(static_cast<uint8_t>(cells[i]));
        }
    }
    // The line-end mark belongs to body text only, as in the cell-by-cell
    // form; elsewhere a line end shows nothing.
    if (line_end && marks) put_cell(0x1F);
}

void put_text_cells(const char* text) {
    const int w = tab_width();
    for (size_t i = 0; text[i]; ++i) {
        auto c = static_cast<uint8_t>(text[i]);
        if (c == '\t') {
            if (screen_state.body_text && settings.mark_mode == 2) {
                const uint8_t saved = g_out.attr;
                con_set_color(30);
                put_cell(0x1C);
                while ((g_out.col - 1) % w != 0) put_cell('.');
                con_set_attr(saved);
            } else {
                do put_cell(' ');
                while ((g_out.col - 1) % w != 0);
            }
        } else if (c == '\n') {
            if (screen_state.body_text && settings.mark_mode != 0) {
                const uint8_t saved = g_out.attr;
                con_set_color(31);
                put_cell(0x1F);
                con_set_attr(saved);
            } else {
                put_cell(' ');
            }
            while (g_out.col <= CellGrid::kCols) put_cell(' ');
        } else if (sjis_pair_at(text, static_cast<int>(i))) {
            put_pair(c, static_cast<uint8_t>(text[i + 1]));
            ++i;
        } else if (c < 0x20 || c > 0xDF) {
            put_cell(' ');
        } else {
            put_cell(c);
        }
    }
}

void show_message(const char* text, bool wait) {
    ScreenState& ss = screen_state;
    if (ss.message_shown == 2) {
        con_write(text);
        con_write("\n");
        return;
    }
    if (ss.message_shown == 1) return;
    ss.message_shown = 1;
    con_clear_message_line();
    // The line holds 80 columns; a waiting message keeps room for the
    // request to press a key, so that it is always seen.
    const size_t suffix = wait ? std::strlen(kPressAnyKey) : 0;
    char line[CellGrid::kCols + 1];
    size_t n = sjis_copy_cut(line, text, CellGrid::kCols - suffix);
    if (wait) {
        std::memcpy(line + n, kPressAnyKey, suffix);
        n += suffix;
    }
    while (n < static_cast<size_t>(CellGrid::kCols)) line[n++] = ' ';
    line[n] = 0;
    std::memcpy(g_message_line, line, sizeof g_message_line);
    con_set_attr(static_cast<uint8_t>(colour(38) + 8));
    con_put_text(line);
    con_normal();
    if (wait) {
        con_wait_key();
        ss.message_shown = 0;
    } else {
        con_flush();
    }
}

}  // namespace

ConsoleDevice& con_device() {
    if (!g_device) {
        if (!g_terminal) g_terminal = make_terminal_console();
        g_device = g_terminal.get();
    }
    return *g_device;
}

void con_use_device(ConsoleDevice* dev) {
    g_device = dev;
    g_out = Output{};
}

// --- set-up ----------------------------------------------------------------

int con_setup(int mode) {
    ConsoleDevice& d = con_device();
    if (!d.start()) return d.start_refusal() ? -2 : -1;
    // From here on the screens see a termination through, and the run
    // ends with the read state saved.
    termination_defer(true);
    keys_setup();
    // Machine type 0 and 3 write through the display BIOS; the others use
    // text video memory, which this platform always has.
    g_out.path = (settings.machine_type == 0 || settings.machine_type == 3) ? 0 : 1;
    con_write("\x1b[=7l");
    if (settings.console_start_string[0])
        d.write_raw(settings.console_start_string, std::strlen(settings.console_start_string));
    if (mode != 1) break_ignore_begin();
    con_normal();
    ui_hooks.message = con_message;
    ui_hooks.message_wait = con_message_wait;
    ui_hooks.error_wait = con_error_wait;
    ui_hooks.key_waiting = con_key_ready;
    g_out.shown_generation = ~0ull;
    return 1;
}

const char* con_refusal() { return con_device().start_refusal(); }

bool con_terminating() { return con_device().terminating(); }

void con_restore(int keep_break_off) {
    ConsoleDevice& d = con_device();
    keys_restore();
    con_write("\x1b[=7h");
    d.present();
    d.stop();
    if (settings.console_end_string[0])
        d.write_raw(settings.console_end_string, std::strlen(settings.console_end_string));
    if (!keep_break_off) break_ignore_end();
    // Only the hooks that con_setup installed go back to their defaults;
    // the status counter belongs to the frame and stays.
    const UiHooks kept = ui_hooks;
    ui_hooks_reset();
    ui_hooks.status_counter = kept.status_counter;
}

// --- position and attributes ----------------------------------------------

void con_locate(int col, int row) {
    g_out.col = col;
    g_out.row = row;
}

void con_goto(int col, int row) {
    con_locate(col, row);
    char seq[24];
    std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", row, col);
    con_write(seq);
}

void con_set_attr(uint8_t attr) { g_out.attr = static_cast<uint8_t>(attr & 0x3F); }
void con_set_color(int index) { con_set_attr(colour(index)); }
void con_normal() { con_set_color(6); }
uint8_t con_attr() { return g_out.attr; }
int con_col() { return g_out.col; }
int con_row() { return g_out.row; }

// --- cells and text ---------------------------------------------------------

void con_put_char(uint16_t code) { put_cell(static_cast<uint8_t>(code & 0xFF)); }

void con_put_text(const char* text) {
    if (!text) return;
    if (settings.machine_type == 3) put_text_buffered(text);
    else put_text_cells(text);
}

void con_fill_line(int index) {
    con_set_color(index);
    for (int i = 0; i < CellGrid::kCols; ++i) put_cell(' ');
    con_normal();
}

void con_scroll(int dir, int col1, int row1, int col2, int row2) {
    ConsoleDevice& d = con_device();
    if (row2 > d.text_lines()) row2 = d.text_lines();
    d.grid().scroll(dir == 0, col1 - 1, row1 - 1, col2 - 1, row2 - 1, g_out.attr);
}

void con_clear_screen() {
    ConsoleDevice& d = con_device();
    for (int r = 0; r < d.text_lines(); ++r) d.grid().fill(r, 0, CellGrid::kCols - 1, 0x07);
    con_cursor_off();
}

void con_cursor_on() { con_device().show_cursor(true); }
void con_cursor_off() { con_device().show_cursor(false); }

void con_write(const char* text) {
    if (text) con_device().write_console(text, std::strlen(text));
}

void con_flush() {
    ConsoleDevice& d = con_device();
    if (!d.active()) return;
    const uint64_t gen = d.grid().generation();
    if (gen == g_out.shown_generation && d.cursor_col() == g_out.shown_cursor_col &&
        d.cursor_row() == g_out.shown_cursor_row && d.cursor_shown() == g_out.shown_cursor_on)
        return;
    d.present();
    g_out.shown_generation = gen;
    g_out.shown_cursor_col = d.cursor_col();
    g_out.shown_cursor_row = d.cursor_row();
    g_out.shown_cursor_on = d.cursor_shown();
}

void con_system_line(int col, const char* text, uint8_t attr) {
    ConsoleDevice& d = con_device();
    const int row = d.text_lines();  // 0-based: the row below the text rows
    for (size_t i = 0; text && text[i] && col <= CellGrid::kCols; ++i) {
        if (sjis_pair_at(text, static_cast<int>(i))) {
            d.grid().put_pair(col - 1, row, static_cast<uint8_t>(text[i]), static_cast<uint8_t>(text[i + 1]), attr);
            ++i;
            col += 2;
        } else {
            d.grid().put_byte(col - 1, row, static_cast<uint8_t>(text[i]), attr);
            ++col;
        }
    }
}

bool con_check_resize() {
    ConsoleDevice& d = con_device();
    if (!d.take_resized()) return false;
    screen_state.screen_lines = static_cast<int16_t>(d.text_lines());
    // A screen in front draws itself from a blank screen, as a fresh draw:
    // whatever was drawn since the size changed (in the old layout) goes.
    // Without one, what is shown stays.
    if (screen_redraw_installed())
        for (int r = 0; r < d.text_lines(); ++r) d.grid().fill(r, 0, CellGrid::kCols - 1, 0x07);
    screen_hooks.redraw();
    screen_hooks.show_key_labels(screen_state.label_bank);
    if (screen_state.message_shown == 1 && g_message_line[0]) {
        const int col = g_out.col, row = g_out.row;
        const uint8_t attr = g_out.attr;
        con_locate(1, screen_state.screen_lines - 1);
        con_set_attr(static_cast<uint8_t>(colour(38) + 8));
        con_put_text(g_message_line);
        con_locate(col, row);
        con_set_attr(attr);
    }
    return true;
}

int64_t con_time() { return con_device().wall_ms() / 1000; }
int64_t con_clock_ms() { return con_device().now_ms(); }

// --- line modes --------------------------------------------------------------

int con_screen_lines() { return con_device().text_lines(); }

void con_lines_toggle() {
    screen_hooks.load_all_titles();
    const int a = con_screen_lines();
    if (a == screen_state.screen_lines) {
        con_write("\x1b[=3l");
        con_clear_screen();
        if (con_screen_lines() == a) con_write("\x1b[=2l");
    }
    screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());
    con_cursor_off();
}

LineMode con_line_mode() { return con_device().line_mode(); }

void con_line_mode_restore(LineMode mode) {
    if (con_line_mode() == mode) return;
    con_write(mode == LineMode::twenty ? "\x1b[=3l" : "\x1b[=2l");
    con_clear_screen();
}

void con_start_line_mode(int mode) {
    if (mode == 1) {
        con_write("\x1b[=3l");
        con_clear_screen();
    } else if (mode == 2) {
        con_write("\x1b[=2l");
    }
}

void con_lines_restore(int n) {
    con_write("\x1b[=2l");
    if (n != 0 && n != con_screen_lines()) {
        con_write("\x1b[=3l");
        con_clear_screen();
    }
    con_cursor_off();
}

// --- messages and questions --------------------------------------------------

int con_ask_yes_no(const char* question) {
    ConsoleDevice& d = con_device();
    const int default_answer = settings.yes_no_default ? 1 : 0;
    // With no keyboard to answer from, the configured answer stands.
    if (!d.keyboard_present()) return default_answer;
    std::string prompt = std::string(question ? question : "") + "(Y/N) ";
    con_clear_message_line();
    con_prompt(prompt.c_str());
    d.flush_input();
    con_cursor_on();
    int answer = -1;
    while (answer < 0) {
        if (!d.key_ready()) {
            con_flush();
            if (!d.wait_key(-1)) {
                if (con_check_resize()) {
                    con_clear_message_line();
                    con_prompt(prompt.c_str());
                    con_cursor_on();
                }
                continue;
            }
        }
        const uint8_t b = d.read_byte();
        if (b == 'Y' || b == 'y') answer = 1;
        else if (b == 'N' || b == 'n' || b == 0x1B) answer = 0;
        else if (b == 0x0D) answer = default_answer;
        else if (b == 0xFF) d.read_byte();
    }
    screen_state.last_key_ms = con_clock_ms();
    con_cursor_off();
    return answer;
}

void con_message(const char* text) { show_message(text, false); }
void con_message_wait(const char* text) { show_message(text, true); }

void con_error_wait(const char* text) {
    screen_state.error_flag = true;
    show_message(text, true);
}

void con_prompt(const char* text) {
    screen_state.message_shown = 0;
    con_set_color(37);
    con_put_text(text);
    con_normal();
    con_goto(g_out.col, g_out.row);
}

void con_notice(const char* text) {
    con_set_color(38);
    con_put_text(text);
    con_normal();
}

void con_plain_error(const char* text, const char* press_key) {
    // Where the driver's errors stand on the screens: column 10 of rows 5
    // and 6, in red. A text of several lines (a hint after the error) takes
    // a row each, and the request follows below them.
    ConsoleDevice& d = con_device();
    std::string_view rest = text ? text : "";
    int row = 5;
    for (;;) {
        const size_t nl = rest.find('\n');
        const std::string_view line = rest.substr(0, nl);
        d.write_plain_at(10, row, line, 0x02, true);
        // A line longer than the row goes on below (a Shift-JIS byte is a
        // column; the terminal has at least 80).
        row += static_cast<int>((9 + line.size() + CellGrid::kCols - 1) / CellGrid::kCols);
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    d.write_plain_at(10, row, press_key ? press_key : "", 0x02, true);
    d.plain_cursor_to(1, row + 1);
}

void con_plain_prompt(const char* text) {
    con_device().write_plain_at(1, screen_state.screen_lines - 1, text ? text : "", colour(37), true);
}

void con_clear_message_line() {
    con_goto(1, screen_state.screen_lines - 1);
    con_normal();
    con_write("\x1b[2K");
}

void con_erase_to_end(int col) {
    con_goto(col, screen_state.screen_lines - 1);
    if (col < CellGrid::kCols) con_write(std::string(static_cast<size_t>(CellGrid::kCols - col), ' ').c_str());
    con_goto(col, screen_state.screen_lines - 1);
}

// --- window and gauge ---------------------------------------------------------

void con_draw_window(int col, int row, int height, int width, const char* title, const char* footer) {
    const uint8_t frame = colour(33);
    auto blank = [](int c, int r, uint8_t attr) {
        con_locate(c, r);
        con_set_attr(attr);
        put_cell(' ');
    };
    auto band = [&](int r, const char* text, int text_col) {
        con_locate(col, r);
        con_set_attr(frame);
        for (int i = 0; i < width + 2; ++i) put_cell(' ');
        if (text && *text) {
            con_locate(text_col, r);
            con_put_text(text);
        }
    };
    const uint8_t normal = colour(6);
    for (int r = row; r <= row + height + 1; ++r) {
        if (col > 1) blank(col - 1, r, normal);
        blank(col + width + 2, r, normal);
    }
    band(row, title, col + 1);
    for (int i = 1; i <= height; ++i) {
        blank(col, row + i, frame);
        con_set_attr(normal);
        for (int k = 0; k < width; ++k) put_cell(' ');
        con_set_attr(frame);
        put_cell(' ');
    }
    const int footer_len = footer ? static_cast<int>(std::strlen(footer)) : 0;
    band(row + height + 1, footer, col + width - footer_len - 4);
    con_normal();
}

namespace {

// The gauge on the screen: what it shows, for drawing it again on a screen
// of another size, and the cells it covers, to give them back.
struct Gauge {
    bool shown = false;
    std::string title;
    bool escapable = false;
    int bar = 0;    // cells of the bar filled
    int lines = 0;  // text lines of the screen it was drawn on
    std::vector<Cell> under;
};
Gauge g_gauge;
// A gauge opened over another one (a load inside a long operation): the
// outer one is in front again when the inner one closes.
Gauge g_outer_gauge;

// The window with its blank edges covers columns 11-69 of rows 5-9; one
// column more on each side is kept for the double-byte characters that the
// edges cut.
constexpr int kGaugeCol0 = 10, kGaugeCol1 = 70, kGaugeRow0 = 5, kGaugeRow1 = 9;

// The filled part of the gauge, g_gauge.bar cells of its 50.
void draw_gauge_bar() {
    char part[51];
    std::memcpy(part, kGaugeBar + 1, static_cast<size_t>(g_gauge.bar));
    part[g_gauge.bar] = 0;
    con_locate(15, 7);
    con_set_color(34);
    con_put_text(part);
    con_normal();
}

void draw_gauge() {
    con_draw_window(12, 5, 3, 55, g_gauge.title.c_str(), g_gauge.escapable ? kEscToStop : "");
    con_locate(14, 6);
    con_put_text(kGaugeScale);
    con_locate(14, 7);
    con_put_text(kGaugeBar);
    if (g_gauge.bar > 0) draw_gauge_bar();
    g_gauge.lines = con_device().text_lines();
}

// A long operation reads no keys: a new size of the terminal is looked for
// here. The screen went blank with it; the gauge is drawn again at once and
// the screen below redraws itself at the next key wait.
void gauge_follow_size() {
    ConsoleDevice& d = con_device();
    d.poll_size();
    if (d.text_lines() == g_gauge.lines) return;
    screen_state.screen_lines = static_cast<int16_t>(d.text_lines());
    draw_gauge();
}

}  // namespace

void con_gauge_open(const char* title, bool escapable) {
    ConsoleDevice& d = con_device();
    // Only a gauge still on the screen counts as the outer one: those of
    // finished operations are not closed, their screens draw over them.
    bool over_gauge = g_gauge.shown && g_gauge.lines == d.text_lines() && d.text_lines() >= 6;
    for (int i = 0; over_gauge && kGaugeScale[i]; ++i)
        over_gauge = d.grid().at(13 + i, 5).code == static_cast<uint8_t>(kGaugeScale[i]);
    g_outer_gauge = over_gauge ? g_gauge : Gauge{};
    g_gauge.shown = true;
    g_gauge.title = title ? title : "";
    g_gauge.escapable = escapable;
    g_gauge.bar = 0;
    g_gauge.under.clear();
    for (int r = kGaugeRow0; r <= kGaugeRow1 && r <= d.text_lines(); ++r)
        for (int c = kGaugeCol0; c <= kGaugeCol1; ++c) g_gauge.under.push_back(d.grid().at(c - 1, r - 1));
    draw_gauge();
    con_flush();
}

void con_gauge_update(long done, long total) {
    if (!g_gauge.shown) return;  // closed already: the load's last fill
    if (done == 0 || total == 0) {
        g_gauge.bar = 0;
        con_locate(14, 7);
        con_put_text(kGaugeBar);
    } else {
        if (done > total) done = total;
        // 64-bit: byte counts of large logs times 50 overflow 32 bits.
        g_gauge.bar = static_cast<int>(static_cast<int64_t>(done) * 50 / total);
        draw_gauge_bar();
    }
    gauge_follow_size();
    con_flush();
}

void con_gauge_close() {
    if (!g_gauge.shown) return;
    g_gauge.shown = false;
    if (g_outer_gauge.shown) {
        g_gauge = g_outer_gauge;
        g_outer_gauge.shown = false;
        draw_gauge();
        return;
    }
    ConsoleDevice& d = con_device();
    // On a screen of another size the cells mean nothing: that screen
    // redraws itself.
    if (d.text_lines() != g_gauge.lines || d.resize_waiting()) return;
    size_t i = 0;
    for (int r = kGaugeRow0; r <= kGaugeRow1 && r <= d.text_lines(); ++r) {
        for (int c = kGaugeCol0; c <= kGaugeCol1 && i < g_gauge.under.size(); ++c, ++i) {
            const Cell& cell = g_gauge.under[i];
            // Halves of characters that reach outside the kept columns
            // were never touched.
            if (cell.half == CellHalf::left && c < kGaugeCol1)
                d.grid().put_pair(c - 1, r - 1, cell.code, g_gauge.under[i + 1].code, cell.attr);
            else if (cell.half == CellHalf::single)
                d.grid().put_byte(c - 1, r - 1, cell.code, cell.attr);
        }
    }
}

// --- child programs ------------------------------------------------------------

namespace {
LineMode g_child_mode = LineMode::full;  // the screens' line mode while a child runs
}

void con_child_begin() {
    g_child_mode = con_line_mode();
    con_clear_screen();
    con_restore(0);
    con_line_mode_restore(LineMode::full);  // the mode the program started in
    con_cursor_on();
}

// The terminal may have another size now (the window was resized in the
// shell): the set-up takes it, and the screens' line mode, not their old
// line count, is put back.
void con_child_end() {
    con_setup(0);
    con_clear_screen();
    con_line_mode_restore(g_child_mode);
    screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());
}

int con_run_child(const char* shell_command) {
    con_child_begin();
    ProcessResult r = process_run_shell(shell_command);
    con_child_end();
    return r.started ? r.exit_code : -1;
}

}  // namespace rova
