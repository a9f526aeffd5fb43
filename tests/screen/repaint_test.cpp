// A resize repaints every screen as a fresh draw at the new size would
// show it: the same keys are typed once on a terminal that changes size
// and once on one that had the new size from the start, and every row, its
// colours, the label line and the cursor must come out the same.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "list_fixture.h"
#include "screen/keyboard.h"

namespace rova {
namespace {

struct Shot {
    std::vector<std::string> rows;  // text and attributes of every row, label line included
    int cursor_col = 0, cursor_row = 0;
    bool cursor_on = false;
    bool operator==(const Shot&) const = default;
};

// How the user gets to the screen under test, and out of it again.
struct Scenario {
    const char* name;
    std::function<void(HeadlessConsole&)> reach;
    std::function<void(HeadlessConsole&)> leave;
    // A larger terminal shows more of the page from where it is; a fresh
    // draw with the same keys may show another part of the list.
    bool only_shrink = false;
    // How the size changes, when not while the screen waits for a key.
    std::function<void(HeadlessConsole&, int rows)> resize = nullptr;
};

// The DOS shell, in which the user resizes the window.
HeadlessConsole* g_con = nullptr;
int g_rows_in_shell = 0;
int shell_with_resize() {
    con_child_begin();
    g_con->start_size(g_rows_in_shell);
    con_child_end();
    return 0;
}

class RepaintTest : public ListScreen {
protected:
    // The demo of one screen: reach it on a terminal of `rows_from` rows,
    // change the size to `rows_to`, look. rows_from == rows_to: a terminal
    // of that size from the start.
    Shot run(const Scenario& s, int rows_from, int rows_to) {
        TearDown();
        SetUp();
        con.set_line_mode(LineMode::full);  // whatever the run before left
        con.start_size(rows_from);
        screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());
        settings.auto_display_interval = 200;  // no step while we look
        settings.type_delay = 0;
        g_con = &con;
        g_rows_in_shell = rows_to;
        list_actions.dos_shell = rows_to == rows_from ? [] { return 0; } : shell_with_resize;
        std::string log = "T long\r\n";
        for (int i = 1; i <= 40; ++i) log += "line " + std::to_string(i) + "\r\n";
        open_log(log + titles(39, 2));
        s.reach(con);
        if (s.resize) s.resize(con, rows_from == rows_to ? 0 : rows_to);
        else if (rows_to != rows_from) con.resize(rows_to);
        Shot shot;
        con.action([&] {
            for (int r = 1; r <= con.grid().rows(); ++r) {
                std::string text = con.grid().row_text(r - 1);
                if (r == 1) text = text.substr(0, 70);  // the clock may have turned a second
                shot.rows.push_back(text + " | " + con.grid().row_attrs(r - 1).substr(0, r == 1 ? 70 * 3 : 240));
            }
            // Where a hidden cursor stands shows nowhere.
            shot.cursor_on = con.cursor_shown();
            shot.cursor_col = shot.cursor_on ? con.cursor_col() : 0;
            shot.cursor_row = shot.cursor_on ? con.cursor_row() : 0;
        });
        s.leave(con);
        quit_keys();
        title_list_run(0);
        EXPECT_TRUE(con.script_done()) << s.name;
        return shot;
    }
};

void keys(HeadlessConsole& c, TermKey k, int times = 1) {
    for (int i = 0; i < times; ++i) c.key(k);
}

const Scenario kScenarios[] = {
    {"the list", [](HeadlessConsole& c) { keys(c, TermKey::down, 5); }, [](HeadlessConsole&) {}},
    // Shrunk, the page keeps the cursor on it, on its last row.
    {"the list, cursor at the foot of the page", [](HeadlessConsole& c) { keys(c, TermKey::down, 19); },
     [](HeadlessConsole&) {}, true},
    {"the list with a message shown", [](HeadlessConsole& c) { c.key(TermKey::f9, kModShift); },  // ﾀｸﾞ→, none
     [](HeadlessConsole&) {}},
    {"the content view", [](HeadlessConsole& c) { c.key(TermKey::enter); keys(c, TermKey::down, 3); },
     [](HeadlessConsole& c) { c.key(TermKey::esc); }},
    {"the help pages", [](HeadlessConsole& c) { c.key(TermKey::f4); }, [](HeadlessConsole& c) { c.key(TermKey::esc); }},
    {"the help pages of the view", [](HeadlessConsole& c) { c.key(TermKey::enter); c.key(TermKey::f4); },
     [](HeadlessConsole& c) { c.key(TermKey::esc); c.key(TermKey::esc); }},
    {"a line input in overwrite mode",
     [](HeadlessConsole& c) { c.key(TermKey::f4, kModShift); c.text("abc"); c.key(TermKey::insert); c.key(TermKey::left); },
     [](HeadlessConsole& c) { c.key(TermKey::insert); c.key(TermKey::esc); }},
    {"a Y/N question", [](HeadlessConsole& c) { c.key(TermKey::f1); }, [](HeadlessConsole& c) { c.text("n"); }},
    {"the auto display", [](HeadlessConsole& c) { c.text("D"); }, [](HeadlessConsole& c) { c.key(TermKey::esc); }},
    {"the list after a DOS shell in which the window changed size",
     [](HeadlessConsole& c) {
         keys(c, TermKey::down, 5);
         c.key(TermKey::f1, kModShift);
     },
     [](HeadlessConsole&) {}, false, [](HeadlessConsole&, int) {}},
    {"the list after the TYPE display, the window resized at its prompt",
     [](HeadlessConsole& c) {
         keys(c, TermKey::down, 5);
         c.key(TermKey::f8, kModCtrl | kModShift);
     },
     [](HeadlessConsole&) {}, false,
     [](HeadlessConsole& c, int rows) {
         c.idle(1);  // the log runs by
         if (rows) c.resize(rows);
         c.text(" ");
     }},
};

TEST_F(RepaintTest, EveryScreenAfterAResizeIsAFreshDraw) {
    const int sizes[][2] = {{26, 16}, {16, 31}, {26, 12}};
    for (const Scenario& s : kScenarios) {
        for (const auto& size : sizes) {
            if (s.only_shrink && size[1] > size[0]) continue;
            SCOPED_TRACE(std::string(s.name) + ": " + std::to_string(size[0]) + " -> " + std::to_string(size[1]));
            const Shot fresh = run(s, size[1], size[1]);
            const Shot resized = run(s, size[0], size[1]);
            if (resized == fresh) continue;
            std::string diff;
            for (size_t r = 0; r < std::max(resized.rows.size(), fresh.rows.size()); ++r) {
                const std::string a = r < resized.rows.size() ? resized.rows[r] : "(none)";
                const std::string b = r < fresh.rows.size() ? fresh.rows[r] : "(none)";
                if (a != b) diff += "\nrow " + std::to_string(r + 1) + "\n  resized " + a + "\n  fresh   " + b;
            }
            ADD_FAILURE() << diff << "\ncursor resized " << resized.cursor_col << "," << resized.cursor_row
                          << (resized.cursor_on ? " on" : " off") << ", fresh " << fresh.cursor_col << ","
                          << fresh.cursor_row << (fresh.cursor_on ? " on" : " off");
        }
    }
}

}  // namespace
}  // namespace rova

namespace rova {
namespace {

// 50 resizes while ﾗｽﾄ reads the rest of a long log under the gauge: the
// screen it ends with is the one a terminal of the last size shows.
class ResizeStormTest : public RepaintTest {
protected:
    static inline void (*reader_update_)(long, long) = nullptr;
    static inline int storm_left_ = 0;
    static inline HeadlessConsole* storm_con_ = nullptr;

    // The list of a long log, its first titles read; ﾗｽﾄ reads the rest.
    Shot last_after(int rows_from, int storm) {
        TearDown();
        SetUp();
        con.set_line_mode(LineMode::full);
        con.start_size(rows_from);
        screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());
        std::string log;
        for (int i = 1; i <= 2000; ++i) log += "T title " + std::to_string(i) + "\r\nbody\r\nbody\r\nbody\r\nbody\r\n";
        open_log(log, 30);
        storm_left_ = storm;
        storm_con_ = &con;
        reader_update_ = reader_ui.gauge_update;
        reader_ui.gauge_update = [](long done, long total) {
            static const int kSizes[] = {14, 40, 12, 31, 18, 60, 26, 13, 33};
            if (storm_left_ > 0) {
                --storm_left_;
                storm_con_->resize_now(storm_left_ == 0 ? 22 : kSizes[storm_left_ % 9]);
            }
            reader_update_(done, total);
        };
        con.key(TermKey::f3);  // ﾗｽﾄ
        Shot shot;
        con.action([&] {
            for (int r = 1; r <= con.grid().rows(); ++r)
                shot.rows.push_back(con.grid().row_text(r - 1).substr(0, 70) + " | " + con.grid().row_attrs(r - 1));
        });
        quit_keys();
        title_list_run(0);
        EXPECT_EQ(storm_left_, 0) << "the load was over before the storm";
        return shot;
    }
};

TEST_F(ResizeStormTest, FiftyResizesDuringALoadEndWithTheScreenOfTheLastSize) {
    const Shot fresh = last_after(22, 0);
    const Shot stormed = last_after(26, 50);
    ASSERT_EQ(stormed.rows.size(), fresh.rows.size());
    for (size_t r = 0; r < fresh.rows.size(); ++r) EXPECT_EQ(stormed.rows[r], fresh.rows[r]) << "row " << r + 1;
}

}  // namespace
}  // namespace rova
