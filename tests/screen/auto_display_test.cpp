// The auto display on virtual time: when its steps come, the wait after a
// title, pausing, stopping, which titles it passes over, and leaving the
// content view for the title it stopped on.
#include "screen/auto_display.h"

#include "content_view_fixture.h"

namespace rova {
namespace {

class AutoDisplayTest : public ViewScreen {
protected:
    // Snapshots of row 3 every half second for `seconds`, kept when they
    // change.
    void watch(int seconds, std::vector<std::string>* seen) {
        for (int i = 0; i < seconds * 2; ++i) {
            con.idle(500);
            con.action([this, seen] {
                const std::string r = row(3);
                if (seen->empty() || seen->back() != r) seen->push_back(r);
            });
        }
    }
};

TEST(AutoDisplaySeconds, Table) {
    struct Row {
        int lines, pace, seconds;
    };
    const Row rows[] = {{21, 5, 11}, {5, 5, 3}, {1, 5, 1}, {9, 5, 5}, {0, 5, 0}, {10, 0, 0}, {21, 10, 21}};
    for (const Row& r : rows) EXPECT_EQ(auto_display_seconds(r.lines, r.pace), r.seconds) << r.lines << " " << r.pace;
}

TEST_F(AutoDisplayTest, StepsAndTheWaitAfterATitle) {
    load({{title_kind::forum_header, "HEAD", "welcome\n"},
          {title_kind::forum_message, "first", lines("a", 30)},
          {title_kind::forum_message, "second", lines("b", 3)}});
    // From the first message: a first page of 21 lines at pace 5 stays 11
    // seconds.
    con.idle(10'500);
    con.action([&] {
        EXPECT_EQ(row(3), "a-1");
        EXPECT_EQ(screen_state.screen_mode, 6);
        EXPECT_NE(message_row().find("自動表示"), std::string::npos);
        EXPECT_FALSE(rec(2)->flags & title_flag::read);
    });
    con.idle(1'000);
    con.action([&] {
        EXPECT_EQ(row(3), "a-22");  // the second page: 9 lines, 5 seconds
        EXPECT_TRUE(rec(2)->flags & title_flag::read);
    });
    con.idle(5'000);
    // After the last page, 3 seconds in which other keys do nothing (a key
    // counts as activity: the wait starts again from it).
    con.text("x");
    con.action([&] { EXPECT_EQ(row(3), "a-22"); });
    con.idle(2'000);
    con.action([&] { EXPECT_EQ(row(3), "a-22"); });
    con.idle(2'000);
    con.action([&] { EXPECT_EQ(row(3), "b-1"); });
    con.key(TermKey::enter);  // stops on the second message
    EXPECT_EQ(auto_display_run(rec(2)), rec(3));
    EXPECT_EQ(screen_state.screen_mode, 1);
    EXPECT_EQ(settings.auto_display_interval, 5);  // the pace is the user's again
}

// The status line says Return stops: so it does in the wait after a title
// too, and ESC with it; the display stops on the title just shown.
TEST_F(AutoDisplayTest, ReturnOrEscStopInTheWaitAfterATitle) {
    load({{title_kind::forum_message, "first", lines("a", 3)}, {title_kind::forum_message, "second", lines("b", 3)}});
    for (TermKey stop : {TermKey::enter, TermKey::esc}) {
        con.idle(2'500);  // 3 lines at pace 5: the page stays 2 seconds, then the wait
        con.action([&] { EXPECT_TRUE(rec(1)->flags & title_flag::read); });
        con.key(stop);
        EXPECT_EQ(auto_display_run(rec(1)), rec(1)) << static_cast<int>(stop);
        EXPECT_EQ(screen_state.screen_mode, 1);
        EXPECT_TRUE(con.script_done());
    }
}

TEST_F(AutoDisplayTest, SpacePausesAndResumes) {
    load({{title_kind::forum_message, "first", lines("a", 30)}});
    con.idle(2'000);
    con.text(" ");
    con.action([&] {
        EXPECT_EQ(screen_state.screen_mode, 7);
        EXPECT_NE(message_row().find("表示停止"), std::string::npos);
    });
    con.idle(30'000);  // paused: the timer does not turn the page
    con.action([&] { EXPECT_EQ(row(3), "a-1"); });
    con.text(" ");  // resumes with the next step at once
    con.action([&] {
        EXPECT_EQ(row(3), "a-22");
        EXPECT_EQ(screen_state.screen_mode, 6);
    });
    con.key(TermKey::esc);
    EXPECT_EQ(auto_display_run(rec(1)), rec(1));
}

TEST_F(AutoDisplayTest, PassesOverWhatItShouldNot) {
    settings.auto_display_interval = 0;  // every step at the next second
    load({{title_kind::forum_header, "HEAD", "head\n"},
          {title_kind::forum_message, "shown", "m-1\n"},
          {title_kind::forum_message, "deleted", "m-2\n"},
          {title_kind::separator, "sep", "m-3\n"},
          {title_kind::forum_message, "empty", ""},
          {title_kind::forum_message, "read", "m-4\n"},
          {title_kind::forum_message, "hidden", "m-5\n"},
          {title_kind::forum_message, "last", "m-6\n"}});
    rec(3)->flags |= title_flag::delete_mark;
    rec(6)->flags |= title_flag::read;
    rec(7)->number = 0;  // hidden by a narrowed view
    screen_state.jump_mode = 2;
    std::vector<std::string> seen;
    watch(20, &seen);
    EXPECT_EQ(auto_display_run(rec(1))->kind, title_kind::end_of_data);
    EXPECT_EQ(seen, (std::vector<std::string>{"m-1", "m-6"}));

    // Jump mode 0 shows the header and read titles too.
    screen_state.jump_mode = 0;
    seen.clear();
    watch(20, &seen);
    EXPECT_EQ(auto_display_run(rec(1))->kind, title_kind::end_of_data);
    EXPECT_EQ(seen, (std::vector<std::string>{"head", "m-1", "m-4", "m-6"}));
}

TEST_F(AutoDisplayTest, LineByLineInScrollModeTwo) {
    settings.page_scroll_mode = 2;
    load({{title_kind::forum_message, "first", lines("a", 30)}});
    con.idle(11'500);  // the first page of 21 lines
    con.action([&] { EXPECT_EQ(row(3), "a-2"); });
    con.idle(1'000);  // then one line a second
    con.action([&] {
        EXPECT_EQ(row(3), "a-3");
        EXPECT_EQ(row(screen_state.screen_lines - 2), "a-23");
    });
    con.key(TermKey::esc);
    EXPECT_EQ(auto_display_run(rec(1)), rec(1));
}

TEST_F(AutoDisplayTest, FromTheContentView) {
    settings.auto_display_interval = 0;
    load({{title_kind::forum_message, "first", "a-1\n"}, {title_kind::forum_message, "second", "b-1\n"}});
    con.text("D");  // ｵｰﾄ表 from the view of the first title
    con.idle(2'500);
    con.action([&] { EXPECT_EQ(row(3), "b-1"); });
    con.key(TermKey::enter);  // stop on the second
    EXPECT_EQ(content_view_run(rec(1)), kViewJumpForward);
    EXPECT_TRUE(rec(2)->flags & title_flag::jump_target);

    // Stopped on the same title: the view shows it again and goes on.
    rec(2)->flags &= static_cast<uint16_t>(~title_flag::jump_target);
    settings.auto_display_interval = 5;
    con.text("D");
    con.key(TermKey::enter);
    con.action([&] {
        EXPECT_EQ(row(3), "a-1");
        EXPECT_EQ(screen_state.screen_mode, 1);
    });
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(1)), kViewBack);
}

}  // namespace
}  // namespace rova
