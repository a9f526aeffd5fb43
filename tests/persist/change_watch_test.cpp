// The change watch after a child program: the log appended to, rewritten or
// deleted by another program while the child ran.
#include <gtest/gtest.h>
#include <utime.h>

#include "persist_fixture.h"

namespace rova {
namespace {

class ChangeWatchTest : public PersistTest {
protected:
    int child(const std::string& command) { return con_run_child(command.c_str()); }
    int check_with_message() {
        snap_message();
        con.text(" ");
        const int r = check_log_changed();
        EXPECT_TRUE(con.script_done());
        return r;
    }
};

const std::string kLog = "H forum\r\nT a\r\nbody a\r\nT b\r\nbody b\r\nT c\r\nbody c\r\n";

TEST_F(ChangeWatchTest, AppendedWhileAChildRan) {
    for (uint8_t mode : {1, 3}) {
        SCOPED_TRACE(mode);
        settings.read_tracking_mode = mode;
        load_log(kLog);
        mark(2, title_flag::read);
        mark(3, title_flag::read | title_flag::tagged);
        title_set_mark(record(4), title_flag::delete_mark, true);
        ASSERT_EQ(child("printf 'T d\\r\\nbody d\\r\\n' >> '" + log_path() + "'"), 0);
        EXPECT_EQ(check_with_message(), -1);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_EQ(messages_[0].rfind("TEST.LOG ﾌｧｲﾙが変更されたので，読み直します", 0), 0u) << messages_[0];
        // Never rewritten: the other program's lines are all there.
        EXPECT_EQ(read_file(log_path()), kLog + "T d\r\nbody d\r\n");
        if (mode == 1) {
            EXPECT_EQ(unread_memory.unread_position, 2);
        } else {
            // Loaded again: the whole log is parsed (the positions of the
            // old titles are not trusted) and the marks come back.
            next_run();
            load(log_path());
            EXPECT_EQ(reader.cache_mode, 2);
            EXPECT_EQ(title_store.title_count, 6);
            EXPECT_EQ(flags_of(2), title_flag::read);
            EXPECT_EQ(flags_of(3), title_flag::read | title_flag::tagged);
            EXPECT_EQ(flags_of(5), 0);
        }
        next_run();
        messages_.clear();
    }
}

TEST_F(ChangeWatchTest, ChangedInPlaceWithTheSameSize) {
    load_log(kLog);
    mark(2, title_flag::read);
    std::string changed = kLog;
    changed[11] = 'A';  // "T A"
    write_file(log_path(), changed);
    utimbuf later{log_watch.log_time + 5, log_watch.log_time + 5};
    ASSERT_EQ(utime(log_path().c_str(), &later), 0);
    EXPECT_EQ(check_with_message(), -1);

    next_run();
    load(log_path());
    EXPECT_EQ(reader.cache_mode, 2);  // parsed; "A" is no longer "a"
    EXPECT_EQ(flags_of(2), 0);
}

TEST_F(ChangeWatchTest, DeletedWhileAChildRan) {
    // Another log of the same name keeps its section of the shared file.
    const std::string other = dir_ + "/b/TEST.LOG";
    ASSERT_TRUE(dos_make_dir((dir_ + "/b").c_str()));
    load(other, &kLog);
    mark(2, title_flag::read);
    finish_log_file(0);
    next_run();
    load_log(kLog);
    mark(2, title_flag::read);
    finish_log_file(0);
    ASSERT_EQ(lines_of(read_file(cache_path())).size(), 14u);

    ASSERT_EQ(child("rm '" + log_path() + "'"), 0);
    EXPECT_EQ(check_with_message(), -2);
    EXPECT_EQ(messages_[0].rfind("TEST.LOG ﾌｧｲﾙが削除されたので，終了します", 0), 0u) << messages_[0];
    const auto lines = lines_of(read_file(cache_path()));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], dos_full_path(other.c_str()));
}

TEST_F(ChangeWatchTest, NothingToSay) {
    load_log(kLog);
    ASSERT_EQ(child("true"), 0);
    EXPECT_EQ(check_log_changed(), 0);

    // With every file of the list loaded together there is no one log to
    // watch.
    settings.start_mode = 8;
    std::ofstream(log_path(), std::ios::binary | std::ios::app) << "T d\r\n";
    EXPECT_EQ(check_log_changed(), 0);
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
}  // namespace rova
