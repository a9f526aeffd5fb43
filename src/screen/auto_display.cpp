// The auto display (see auto_display.h).
//
// The timer is the key reader's: con_read_command_key(2) returns 0 once the
// interval in screen_state.auto_display_step_s (whole seconds, a fifth of it
// while shift is held) has passed since the last key or step. The display
// sets each step's interval there; the pace itself is the setting.
#include "screen/auto_display.h"

#include <algorithm>

#include "config/settings.h"
#include "reader/content.h"
#include "reader/read_driver.h"
#include "screen/con_hooks.h"
#include "screen/console.h"
#include "screen/content_view.h"
#include "screen/frame.h"
#include "screen/keyboard.h"
#include "screen/labels.h"
#include "screen/marks.h"
#include "screen/screen_state.h"
#include "store/title_store.h"

namespace rova {
namespace {

constexpr int kReturn = 0x0D;
constexpr int kEsc = 0x1B;
constexpr int kSpace = 0x20;
constexpr int kTimer = 0;

int page_rows() { return std::max(1, screen_state.screen_lines - 4); }

// Records the display passes over: hidden, designated for deletion,
// separators, and what the jump mode leaves out.
bool displayed(const TitleRecord* r) {
    if (r->number == 0 || (r->flags & title_flag::delete_mark) || r->kind == title_kind::separator) return false;
    const int jm = screen_state.jump_mode;
    if (jm != 0 && r->kind >= title_kind::first_header) return false;
    if (jm >= 2 && read_tracking_on() && (r->flags & title_flag::read)) return false;
    return true;
}

// The pace (the setting, tenths of a second per line) and the step timer.
class StepTimer {
public:
    StepTimer() : pace_(settings.auto_display_interval) {}
    ~StepTimer() { screen_state.auto_display_step_s = 0; }
    StepTimer(const StepTimer&) = delete;
    StepTimer& operator=(const StepTimer&) = delete;

    int pace() const { return pace_; }
    // Starts a step of `seconds`.
    void start(int seconds) {
        screen_state.auto_display_step_s = seconds;
        screen_state.last_key_ms = con_clock_ms();
        screen_state.auto_display_tick = false;
    }

private:
    int16_t pace_;
};

class AutoDisplay;
AutoDisplay* g_auto = nullptr;

class AutoDisplay {
public:
    explicit AutoDisplay(StepTimer& timer) : timer_(timer) {}

    // Shows rec page by page; false when the user stopped the display.
    bool show(TitleRecord* rec, int count) {
        rec_ = rec;
        count_ = count;
        n_ = 1;
        row2_ = Row2State{};
        draw_page();
        timer_.start(auto_display_seconds(last_ - n_ + 1, timer_.pace()));
        for (;;) {
            draw_view_status(rec_, n_, last_, count_, &row2_);
            const int k = con_read_command_key(2);
            if (k == kReturn || k == kEsc) return false;
            if (k == kSpace && !pause()) return false;
            if (k != kTimer && k != kSpace) continue;  // other keys do nothing
            if (last_ < count_) {
                timer_.start(auto_display_seconds(advance(), timer_.pace()));
                continue;
            }
            // After the last page: a short wait before the next title, in
            // which the keys of the status line still stop and pause.
            timer_.start(auto_display_seconds(5, timer_.pace()));
            for (;;) {
                const int w = con_read_command_key(2);
                if (w == kTimer) return true;
                if (w == kReturn || w == kEsc) return false;
                if (w == kSpace) return pause();
            }
        }
    }

    void draw_page() {
        last_ = std::min(n_ + page_rows() - 1, count_);
        con_build_key_labels();
        con_clear_title_cache();
        con_draw_header();
        screen_state.label_bank = 4;
        con_show_key_labels(4);
        for (int row = 0; row < page_rows(); ++row) {
            con_locate(1, row + 3);
            const int line = n_ + row;
            if (line <= count_) draw_body_line(line - 1);
            else con_fill_line(12);
        }
        row2_.drawn = false;
    }

    // After a resize: the page and the status line again.
    void redraw() {
        if (!rec_) return;
        draw_page();
        draw_view_status(rec_, n_, last_, count_, &row2_);
    }

private:
    // Paused: Return or ESC stop (false), the space key resumes (true).
    bool pause() {
        screen_state.screen_mode = 7;
        con_draw_mode_text();
        for (;;) {
            const int k = con_read_command_key(2);
            if (k == kReturn || k == kEsc) return false;
            if (k == kSpace) break;
        }
        screen_state.screen_mode = 6;
        con_draw_mode_text();
        return true;
    }

    // The next page, or one line on in page-scroll mode 2. Returns the
    // number of lines that count for its interval.
    int advance() {
        const int p = page_rows();
        if (settings.page_scroll_mode == 2) {
            const int sl = screen_state.screen_lines;
            con_scroll(0, 1, 3, 80, sl - 2);
            ++n_;
            ++last_;
            con_locate(1, std::min(sl - 2, 3 + last_ - n_));
            draw_body_line(last_ - 1);
            row2_.drawn = false;
            return 1;
        }
        const bool half = settings.page_scroll_mode == 1;
        n_ = std::min(count_, n_ + (half ? std::max(1, p / 2) : p));
        draw_page();
        const int drawn = last_ - n_ + 1;
        return half ? (drawn + 1) / 2 : drawn;
    }

    StepTimer& timer_;
    TitleRecord* rec_ = nullptr;
    int count_ = 0;
    int n_ = 1;
    int last_ = 0;
    Row2State row2_;
};

}  // namespace

int auto_display_seconds(int lines, int pace) { return std::max(0, (lines * pace + 9) / 10); }

TitleRecord* auto_display_run(TitleRecord* rec) {
    if (!rec) return rec;
    ensure_titles_loaded(kTitleLimit);
    const int16_t saved_mode = screen_state.screen_mode;
    clear_highlight_flags();
    StepTimer timer;
    AutoDisplay display(timer);
    AutoDisplay* outer = g_auto;
    g_auto = &display;
    ScreenHookScope redraw(screen_hooks.redraw, [] { g_auto->redraw(); });

    TitleRecord* stopped = rec;
    for (TitleRecord* r = rec; r; r = r->next) {
        stopped = r;
        if (r->kind == title_kind::end_of_data) break;
        if (!displayed(r)) continue;
        free_content_lines();
        const int count = load_content(r, 1);
        if (count == 0) continue;
        screen_state.screen_mode = 6;
        const bool went_on = display.show(r, count - 1);
        free_content_lines();
        if (!went_on) break;
    }

    g_auto = outer;
    screen_state.screen_mode = saved_mode;
    return stopped;
}

}  // namespace rova
