// Leaving a log: the read count for the unread memory in modes 0 to 2, the
// rewrite decision (rewrite_test.cpp has the rewrite itself), the unread
// memory from one run to the next through a real ROVA.DAT, and a run that
// is ended from outside.
#include "persist/exit_processing.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "persist/read_state.h"
#include "persist/unread_memory.h"
#include "platform/console/termination.h"
#include "platform/files.h"
#include "screen/list_fixture.h"

namespace rova {
namespace {

class ExitTest : public ListScreen {
protected:
    void reset_layers() override { reset_state<Layer::persist>(); }
    void SetUp() override {
        ListScreen::SetUp();
        list_actions.finish_log_file = finish_log_file;
    }
    // The next run of the program: nothing in memory but what the files hold.
    void next_run() {
        log_close();
        title_free_all();
        release_titles();
        title_store_reset();
        ASSERT_EQ(title_memory_setup(), 0);
        reader_reset();
        unread_memory_reset();
        list_state_reset();
        std::memset(log_files.file_changed, 0, sizeof log_files.file_changed);
        snaps_.clear();
    }
    static std::string read_file(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void read_titles_numbered(std::initializer_list<int> numbers) {
        for (int n : numbers) record(n)->flags |= title_flag::read;
    }
};

TEST_F(ExitTest, ReadCountByMode) {
    struct Case {
        const char* name;
        uint8_t mode;
        std::string log;
        int first;              // titles read before (0: all)
        std::vector<int> read;  // record numbers marked read
        int32_t position;
    };
    const Case cases[] = {
        {"first five of ten", 1, titles(10), 0, {1, 2, 3, 4, 5}, 5},
        {"all ten: negative", 1, titles(10), 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, -10},
        {"a gap stops the count", 1, titles(10), 0, {1, 2, 4}, 2},
        {"headers do not count", 1, "H forum\r\n" + titles(3), 0, {2, 3, 4}, -3},
        {"mode 2: up to the last read", 2, titles(10), 0, {7}, 7},
        {"mode 2: nothing read", 2, titles(10), 0, {}, 0},
        {"mode 0 keeps nothing", 0, titles(10), 0, {1, 2}, 0},
        // The titles not read yet are not read: not "all read".
        {"all loaded read while loading", 1, titles(300), 25, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                                              17, 18, 19, 20, 21, 22, 23, 24, 25}, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.read_tracking_mode = c.mode;
        open_log(c.log, c.first);
        for (int n : c.read) record(n)->flags |= title_flag::read;
        unread_memory.unread_position = 12345;
        EXPECT_EQ(finish_log_file(0), 0);
        EXPECT_EQ(unread_memory.unread_position, c.mode == 0 ? 0 : c.position);
        TearDown();
        SetUp();
    }
}

TEST_F(ExitTest, ModeTwoMarksTheItemsBeforeTheLastRead) {
    settings.read_tracking_mode = 2;
    open_log("H forum\r\n" + titles(5));
    record(4)->flags |= title_flag::read;  // title 3
    finish_log_file(0);
    for (int n = 2; n <= 6; ++n) EXPECT_EQ((record(n)->flags & title_flag::read) != 0, n <= 4) << n;
    EXPECT_EQ(record(1)->flags & title_flag::read, 0);  // the header is no item
    EXPECT_EQ(log_files.file_changed[1] & 1, 1);
}

// Whether the log is rewritten: a rewrite leaves the designated title 2
// out of the log (and with 書終 alone puts the same lines back).
TEST_F(ExitTest, RewriteDecision) {
    struct Case {
        const char* name;
        bool designated, forced, error;
        int changed;
        int16_t without_asking;
        const char* answer;  // nullptr: no question
        int result;          // 1: rewritten
    };
    const Case cases[] = {
        {"nothing designated: no question", false, false, false, 0, 0, nullptr, 0},
        {"designated, yes", true, false, false, 0, 0, "y", 1},
        {"designated, no", true, false, false, 0, 0, "n", 0},
        {"designated, without asking", true, false, false, 0, 1, nullptr, 1},
        {"forced end without designations", false, true, false, 0, 0, "y", 1},
        {"after an error: never", true, false, true, 0, 0, nullptr, 0},
        {"changed by another program: never", true, false, false, 1, 0, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.read_tracking_mode = 1;
        settings.rewrite_without_asking = c.without_asking;
        open_log(titles(3));
        if (c.designated) title_set_mark(record(2), title_flag::delete_mark, true);
        list_state.forced_end = c.forced;
        screen_state.error_flag = c.error;
        if (c.answer) {
            snap();
            con.text(c.answer);
        }
        const std::string log = log_files.current_log;
        const std::string before = read_file(log);
        EXPECT_EQ(finish_log_file(c.changed), c.result);
        const std::string after = read_file(log);
        EXPECT_EQ(after.find("title 2") == std::string::npos, c.result == 1 && c.designated) << after;
        if (c.result == 0) {
            EXPECT_EQ(after, before);
        }
        if (c.answer) {
            ASSERT_EQ(snaps_.size(), 1u);
            EXPECT_EQ(snaps_[0][24].rfind("元のﾛｸﾞﾌｧｲﾙを修正してもいいですか(Y/N)", 0), 0u) << snaps_[0][24];
        }
        EXPECT_TRUE(con.script_done());
        TearDown();
        SetUp();
        snaps_.clear();
    }
}

// Two runs with 未=1: what the first read is remembered in ROVA.DAT, and the
// second starts after it.
TEST_F(ExitTest, UnreadMemoryRoundTripThroughQuit) {
    settings.read_tracking_mode = 1;
    const std::string dat = dir_ + "/data/ROVA.DAT";
    const std::string log = titles(6);
    auto run = [&](auto&& keys) {
        ASSERT_EQ(load_unread_memory(dat.c_str()), 0);
        open_log(log);
        const int slot = find_unread_line(log_files.current_log, true);
        const int32_t start = slot >= 0 ? unread_start_value(slot) : 0;
        keys();
        EXPECT_EQ(title_list_run(start), kListQuit);
        ASSERT_EQ(update_unread_line(slot), 0);
        ASSERT_EQ(save_unread_memory(dat.c_str()), 0);
    };
    // Run 1: titles 1 and 2 are read in the content view.
    run([&] {
        con.key(TermKey::enter);
        con.key(TermKey::esc);
        con.key(TermKey::down);
        con.key(TermKey::enter);
        con.key(TermKey::esc);
        quit_keys();
    });
    const std::string key = dos_full_path(log_files.current_log);
    EXPECT_EQ(read_file(dat), key + " 2\r\n");

    // Run 2 starts on title 3; reading up to the last title marks all read.
    next_run();
    run([&] {
        snap();
        con.key(TermKey::f3);                         // ﾗｽﾄ
        con.key(TermKey::f5, kModCtrl | kModShift);  // 既ｾｯﾄ
        con.text("y");
        quit_keys();
    });
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_EQ(snaps_[0].cursor, 3);
    EXPECT_EQ(snaps_[0][3], " title 3");
    FileStatus st;
    ASSERT_TRUE(dos_stat(log_files.current_log, &st));
    EXPECT_EQ(read_file(dat), key + " @6 " + std::to_string(st.mtime) + "\r\n");

    // Run 3: 既ｷｬﾝ from title 1 leaves nothing read: the line goes.
    next_run();
    run([&] {
        con.key(TermKey::f2);                         // ﾄｯﾌﾟ
        con.key(TermKey::f6, kModCtrl | kModShift);  // 既ｷｬﾝ
        con.text("y");
        quit_keys();
    });
    EXPECT_EQ(read_file(dat), "");
}

TEST_F(ExitTest, QuitWithoutSavingLeavesTheReadStateAlone) {
    settings.read_tracking_mode = 1;
    open_log(titles(3));
    read_titles_numbered({1, 2});
    con.key(TermKey::f1, kModCtrl | kModShift);  // ｷｬﾝ終, cancelled
    con.text("n");
    con.action([] { EXPECT_EQ(run_options.option_flags & 2, 0); });
    con.key(TermKey::f1, kModCtrl | kModShift);  // ｷｬﾝ終
    con.text("y");
    EXPECT_EQ(title_list_run(0), kListQuit);
    EXPECT_EQ(run_options.option_flags & 2, 2);  // the driver then keeps the old line
}

// SIGTERM, SIGHUP or the terminal gone, wherever the user is: every screen
// leaves without a question, the read state is kept as a quit keeps it,
// and nothing is rewritten, even with the rewrite set to go without asking.
TEST_F(ExitTest, RunEndedFromOutsideKeepsTheReadStateAndAsksNothing) {
    struct Case {
        const char* where;
        std::function<void(HeadlessConsole&)> keys;
        bool designated = true;  // a normal quit would rewrite the log
    };
    const Case cases[] = {
        {"the list", [](HeadlessConsole&) {}},
        {"the content view", [](HeadlessConsole& c) { c.key(TermKey::enter); }},
        {"the help pages", [](HeadlessConsole& c) { c.key(TermKey::f4); }},
        {"a file name being typed", [](HeadlessConsole& c) {
             c.key(TermKey::f4, kModShift);
             c.text("ab");
         }},
        {"the auto display", [](HeadlessConsole& c) { c.text("d"); }},
        {"a key map without ESC", [](HeadlessConsole& c) {
             c.action([] { settings.key_command_map.fill(0); });
         }},
        // Without designations 終了 gets as far as its question.
        {"the quit question", [](HeadlessConsole& c) { c.key(TermKey::f1); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        settings.read_tracking_mode = 1;
        settings.rewrite_without_asking = 1;
        open_log(titles(5));
        const std::string log = log_files.current_log;
        const std::string before = read_file(log);
        if (c.designated) title_set_mark(record(4), title_flag::delete_mark, true);
        for (int i = 0; i < 2; ++i) {  // titles 1 and 2 are read
            if (i) con.key(TermKey::down);
            con.key(TermKey::enter);
            con.key(TermKey::esc);
        }
        c.keys(con);
        con.action([] { termination_request(SIGTERM); });
        EXPECT_EQ(title_list_run(0), kListQuit);
        EXPECT_EQ(unread_memory.unread_position, 2);
        EXPECT_EQ(read_file(log), before);  // not rewritten
        EXPECT_FALSE(log_is_open());
        EXPECT_TRUE(con.script_done());
        TearDown();
        SetUp();
    }
}

}  // namespace
}  // namespace rova
