// The rewrite of a log at the exit: what the new log holds, the backups, the
// read state and the title cache written on the way, and failures that must
// leave the old log as it was.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "persist/rewrite.h"
#include "reader/recognizers.h"
#include "views/comment_tree.h"
#include "views/views_install.h"
#include "persist_fixture.h"
#include "platform/heap.h"

namespace rova {
namespace {

using namespace std::string_literals;

const std::string kPre = "welcome\r\nlogin\r\n";
const std::string kHead = "H forum\r\n";
const std::string kOne = "T one\r\nbody 1\r\n";
const std::string kTwo = "T two\r\nbody 2\r\nmore 2\r\n";
const std::string kThree = "T three\r\nbody 3\r\n";
const std::string kFour = "T four\r\nbody 4\r\n";
const std::string kLog = kPre + kHead + kOne + kTwo + kThree + kFour;
// Records: 1 the forum, 2 one, 3 two, 4 three, 5 four, 6 the end.

class RewriteTest : public PersistTest {
protected:
    void designate(std::initializer_list<int> numbers) {
        for (int n : numbers) title_set_mark(record(n), title_flag::delete_mark, true);
    }
    // finish_log_file with one message wait answered; the message is kept.
    int finish_with_message() {
        snap_message();
        con.text(" ");
        const int r = finish_log_file(0);
        EXPECT_TRUE(con.script_done());
        return r;
    }
};

TEST_F(RewriteTest, DesignatedTitlesGoAndTheBackupIsKept) {
    struct Case {
        const char* name;
        int16_t in_place;
        const char* backup_dir;  // relative to the test directory
        const char* backup;      // where the old log is found, "" none
    };
    const Case cases[] = {
        {"backup beside the log", 0, "", "TEST.SAV"},
        {"backup directory", 0, "bak/", "bak/TEST.LOG"},
        {"in place", 1, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.read_tracking_mode = 1;
        settings.rewrite_in_place = c.in_place;
        std::snprintf(settings.backup_dir, sizeof settings.backup_dir, "%s",
                      c.backup_dir[0] ? (dir_ + "/" + c.backup_dir).c_str() : "");
        load_log(kLog);
        designate({3, 5});
        EXPECT_EQ(finish_log_file(0), 1);
        EXPECT_FALSE(log_is_open());
        // What is not designated stays byte for byte, with the lines before
        // the first title.
        EXPECT_EQ(read_file(log_path()), kPre + kHead + kOne + kThree);
        EXPECT_EQ(title_store.deleted_count, 0);
        std::vector<std::string> names = {"TEST.LOG"};
        if (c.backup[0]) {
            EXPECT_EQ(read_file(dir_ + "/" + c.backup), kLog);
            names.push_back(std::string(c.backup).substr(0, std::string(c.backup).find('/')));
            std::sort(names.begin(), names.end());
        }
        EXPECT_EQ(names_in(dir_), names);  // no temporary file is left
        next_run();
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'/*").c_str()), 0);
    }
}

TEST_F(RewriteTest, LineEnds) {
    const std::string dbcs_long = std::string(79, 'a') + "\x82\xa0" + std::string(119, 'b');  // 200 bytes
    struct Case {
        const char* name;
        bool forced;  // 書終 without designations
        std::string log, expect;
    };
    const Case cases[] = {
        {"bare LF stays bare LF", false, "H f\nT one\nbody\nT two\nbody\n", "H f\nT one\nbody\n"},
        {"書終 puts the lines in order", true, "T one\r\nbo\0dy\r\r\nT two\r\nno line end\x1a"s,
         "T one\r\nbody\r\nT two\r\nno line end\r\n"},
        {"a long line stays one line", true, "T one\r\n" + dbcs_long + "\r\nT two\r\n",
         "T one\r\n" + dbcs_long + "\r\nT two\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.read_tracking_mode = 1;
        load_log(c.log);
        if (c.forced) list_state.forced_end = true;
        else designate({3});
        EXPECT_EQ(finish_log_file(0), 1);
        EXPECT_EQ(read_file(log_path()), c.expect);
        next_run();
    }
}

TEST_F(RewriteTest, ReadCountOfTheNewLog) {
    struct Case {
        const char* name;
        std::vector<int> read;
        int32_t position;
    };
    const Case cases[] = {
        {"read before and after the removed title", {2, 4}, 2},
        {"all that stays is read", {2, 4, 5}, -3},
        {"the first is unread", {4, 5}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.read_tracking_mode = 1;
        load_log(kLog);
        for (int n : c.read) mark(n, title_flag::read);
        designate({3});
        EXPECT_EQ(finish_log_file(0), 1);
        EXPECT_EQ(unread_memory.unread_position, c.position);
        next_run();
    }
}

// The cache is written with the new file's places: the next run rebuilds
// exactly what a parse of the new log gives, with the marks. Its check line
// describes the new log, so a log put back from its backup is not taken for
// the rewritten one.
TEST_F(RewriteTest, CacheSectionDescribesTheNewLog) {
    // 6 eight, 7 a separator where the numbers jump, 8 twelve
    const std::string log = kLog + "M8 eight\r\nbody 8\r\nS12 twelve\r\nbody 12\r\n";
    load_log(log);
    mark(2, title_flag::read);
    mark(4, title_flag::read | title_flag::tagged);
    designate({3});
    EXPECT_EQ(finish_log_file(0), 1);
    // The last title of the new log starts after these.
    const std::string before_last = kPre + kHead + kOne + kThree + kFour + "M8 eight\r\nbody 8\r\n";
    char check[40];
    std::snprintf(check, sizeof check, "*%zx,S12 twelve", before_last.size());
    EXPECT_EQ(lines_of(read_file(cache_path()))[1], check);

    auto expect = fresh_parse(log_path());
    load(log_path());
    EXPECT_EQ(g_item_calls, 0);
    EXPECT_EQ(dump(), expect);
    EXPECT_EQ(flags_of(2), title_flag::read);
    EXPECT_EQ(flags_of(3), title_flag::read | title_flag::tagged);
    EXPECT_EQ(flags_of(4), 0);

    // The user puts the old log back.
    next_run();
    write_file(log_path(), read_file(dir_ + "/TEST.SAV"));
    expect = fresh_parse(log_path());
    load(log_path());
    EXPECT_EQ(reader.cache_mode, 2);
    EXPECT_EQ(dump(), expect);
    EXPECT_EQ(flags_of(2), title_flag::read);
    EXPECT_EQ(flags_of(4), title_flag::read | title_flag::tagged);
}

TEST_F(RewriteTest, EveryTitleRemovedDeletesTheLogAndItsSection) {
    const std::string other = dir_ + "/b/TEST.LOG";
    ASSERT_TRUE(dos_make_dir((dir_ + "/b").c_str()));
    const std::string other_log = kHead + kOne;
    load(other, &other_log);
    finish_log_file(0);
    next_run();
    load_log(kLog);
    finish_log_file(0);  // the log's own section
    next_run();

    load(log_path());
    for (TitleRecord* r = title_store.first_title; r->kind != title_kind::end_of_data; r = r->next)
        title_set_mark(r, title_flag::delete_mark, true);
    EXPECT_EQ(finish_log_file(0), 1);
    EXPECT_FALSE(exists(log_path()));
    EXPECT_EQ(read_file(dir_ + "/TEST.SAV"), kLog);
    const auto lines = lines_of(read_file(cache_path()));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], dos_full_path(other.c_str()));
    for (const auto& l : lines) EXPECT_NE(l, dos_full_path(log_path().c_str()));
}

// A rewrite that cannot finish leaves the old log untouched and saves the
// read state as if there had been no rewrite.
TEST_F(RewriteTest, FailuresLeaveTheOldLog) {
    struct Case {
        const char* name;
        uint8_t mode;
        const char* message;  // start of the message shown
    };
    const Case cases[] = {
        {"log directory not writable", 3, "TEST.LOGﾌｧｲﾙのｵｰﾌﾟﾝに失敗"},
        {"disk full", 1, "TEST.LOGﾌｧｲﾙの書き出し失敗"},
        {"backup cannot be made", 3, "ﾌｧｲﾙのｵｰﾌﾟﾝに失敗"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = c.name;
        if (name == "log directory not writable" && geteuid() == 0) continue;  // root writes anyway
        settings.read_tracking_mode = c.mode;
        ASSERT_TRUE(dos_make_dir(cache_dir_.c_str()));
        load_log(kLog);
        mark(2, title_flag::read);
        designate({3});
        rlimit old_limit{};
        if (name == "log directory not writable") chmod(dir_.c_str(), 0555);
        if (name == "disk full") {
            std::signal(SIGXFSZ, SIG_IGN);
            getrlimit(RLIMIT_FSIZE, &old_limit);
            rlimit small = old_limit;
            small.rlim_cur = kLog.size() - 30;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        if (name == "backup cannot be made") {
            write_file(dir_ + "/plain", "x");
            std::snprintf(settings.backup_dir, sizeof settings.backup_dir, "plain/");
        }
        std::optional<InDirectory> here;
        if (name == "backup cannot be made") here.emplace(dir_);
        EXPECT_EQ(finish_with_message(), 1);
        here.reset();
        if (name == "disk full") setrlimit(RLIMIT_FSIZE, &old_limit);
        chmod(dir_.c_str(), 0755);

        EXPECT_FALSE(log_is_open());
        EXPECT_EQ(read_file(log_path()), kLog);
        ASSERT_EQ(messages_.size(), 1u);
        EXPECT_NE(messages_[0].find(c.message), std::string::npos) << messages_[0];
        for (const auto& n : names_in(dir_)) EXPECT_TRUE(n == "TEST.LOG" || n == "cache" || n == "plain") << n;
        if (c.mode == 1) {
            EXPECT_EQ(unread_memory.unread_position, 1);  // the count of the old log
        } else {
            // The ordinary section: the next run rebuilds the old log's titles.
            next_run();
            load(log_path());
            EXPECT_EQ(g_item_calls, 0);
            EXPECT_EQ(flags_of(2), title_flag::read);
        }
        next_run();
        messages_.clear();
        settings.backup_dir[0] = 0;
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'/*").c_str()), 0);
    }
}

TEST_F(RewriteTest, LogChangedMeanwhileIsNotRewritten) {
    settings.read_tracking_mode = 1;
    load_log(kLog);
    mark(2, title_flag::read);
    designate({3});
    // The terminal program appends to the log while it is shown.
    std::ofstream(log_path(), std::ios::binary | std::ios::app) << "T five\r\nbody 5\r\n";
    EXPECT_EQ(finish_with_message(), 0);
    EXPECT_EQ(messages_[0].rfind("TEST.LOG ﾌｧｲﾙが変更されているので，修正しません", 0), 0u) << messages_[0];
    EXPECT_EQ(read_file(log_path()), kLog + "T five\r\nbody 5\r\n");
    EXPECT_EQ(unread_memory.unread_position, 1);
}

// Lines appended while the question is on the screen (or while the new log
// is written) are carried over into the new log; while the other program
// still holds the log open for writing, the log is not replaced at all (its
// next lines would go to the old file): nothing appended is ever lost.
TEST_F(RewriteTest, LinesAppendedDuringTheRewriteAreKept) {
    const std::string added = "T five\r\nbody 5\r\n";
    struct Case {
        const char* name;
        bool keeps_open;
        std::string log;      // the log afterwards
        const char* message;  // "" none
    };
    const Case cases[] = {
        {"the writer closed the log", false, kPre + kHead + kOne + kThree + kFour + added, ""},
        {"the writer holds the log", true, kLog + added, "TEST.LOG ﾌｧｲﾙは書き込み中なので，修正しません"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.read_tracking_mode = 1;
        settings.rewrite_without_asking = 0;
        load_log(kLog);
        designate({3});
        std::ofstream writer;
        con.action([&] {
            writer.open(log_path(), std::ios::binary | std::ios::app);
            writer << added;
            writer.flush();
            if (!c.keeps_open) writer.close();
        });
        con.text("y");
        if (c.message[0]) {
            snap_message();
            con.text(" ");
        }
        finish_log_file(0);
        writer.close();
        EXPECT_TRUE(con.script_done());
        EXPECT_EQ(read_file(log_path()), c.log);
        if (c.message[0]) {
            ASSERT_EQ(messages_.size(), 1u);
            EXPECT_EQ(messages_[0].rfind(c.message, 0), 0u) << messages_[0];
        }
        next_run();
        messages_.clear();
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'/*").c_str()), 0);
    }
}

TEST_F(RewriteTest, AllFilesOfTheListTogether) {
    settings.start_mode = 8;
    settings.read_tracking_mode = 0;
    const std::string a = dir_ + "/A.LOG", b = dir_ + "/B.LOG";
    write_file(a, kHead + kOne + kTwo);
    write_file(b, kHead + kThree + kFour);
    log_files.file_list[1] = far_strdup(a.c_str());
    log_files.file_list[2] = far_strdup(b.c_str());
    log_files.file_count = 2;
    log_files.current_index = 1;
    log_files_set_current(a.c_str());
    ASSERT_EQ(log_open_file(1), 0);
    read_titles(kTitleLimit, kReadSilent);
    // 1 forum, 2 one, 3 two | 4 forum, 5 three, 6 four
    designate({3, 5});
    EXPECT_EQ(finish_log_file(0), 1);
    EXPECT_EQ(read_file(a), kHead + kOne);
    EXPECT_EQ(read_file(b), kHead + kFour);
    EXPECT_EQ(read_file(dir_ + "/A.SAV"), kHead + kOne + kTwo);
}

// The new log and its backup keep the log's permission bits; the title cache
// made on the way gets the umask's. A log that is a symbolic link stays
// one: the file it names is rewritten, and the backup lies beside the link.
TEST_F(RewriteTest, NewFilesKeepPermissionsAndALinkStaysALink) {
    auto mode_of = [](const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    const mode_t old_mask = ::umask(027);
    settings.read_tracking_mode = 3;
    write_file(log_path(), kLog);
    ::chmod(log_path().c_str(), 0600);
    load(log_path());
    designate({3});
    EXPECT_EQ(finish_log_file(0), 1);
    EXPECT_EQ(read_file(log_path()), kPre + kHead + kOne + kThree + kFour);
    EXPECT_EQ(mode_of(log_path()), 0600u);
    EXPECT_EQ(mode_of(dir_ + "/TEST.SAV"), 0600u);
    EXPECT_EQ(mode_of(cache_path()), 0640u);
    ::umask(old_mask);

    next_run();
    settings.read_tracking_mode = 1;
    ASSERT_EQ(::mkdir((dir_ + "/real").c_str(), 0755), 0);
    write_file(dir_ + "/real/TARGET.LOG", kLog);
    ASSERT_EQ(::symlink("real/TARGET.LOG", (dir_ + "/LINK.LOG").c_str()), 0);
    load(dir_ + "/LINK.LOG");
    designate({3});
    EXPECT_EQ(finish_log_file(0), 1);
    struct stat st;
    ASSERT_EQ(::lstat((dir_ + "/LINK.LOG").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(read_file(dir_ + "/real/TARGET.LOG"), kPre + kHead + kOne + kThree + kFour);
    EXPECT_EQ(read_file(dir_ + "/LINK.SAV"), kLog);
}

// A forum session as the service shows it (fixed columns), read by the
// program's own recognizers.
std::string forum_message(int no, const std::string& room, const std::string& subject) {
    char head[64];
    std::snprintf(head, sizeof head, "%03d/%03d   %-8s  %-16s", no, no, "PXA01234", "Writer");
    return std::string(head) + "\x81\x40" + subject + "\r\n(" + room + ")  95/01/02 12:34\r\nbody of " +
           std::to_string(no) + "\r\n";
}
std::string enter_room(const std::string& room) { return "FORUM>MES " + room + "\r\n- MES(" + room + "):room\r\n"; }

// The comment tree reorders the store and its release puts separator
// records (with no bytes of their own) where numbers are missing: a rewrite
// after it must write the log in its own order and copy nothing for them,
// the same bytes as the same designations give from the normal view.
TEST_F(RewriteTest, RewriteAfterTheCommentTreeGivesTheBytesOfTheNormalView) {
    // Room 03 twice (11 read again on the second visit), room 05 between.
    const std::string log = "\x81\x83\x82\x65\x82\x6c\x81\x84 FMYS\r\n" + enter_room("03") +
                            forum_message(10, "03", "ten") + forum_message(11, "03", "eleven") + enter_room("05") +
                            forum_message(20, "05", "twenty") + enter_room("03") +
                            forum_message(11, "03", "eleven again") + forum_message(13, "03", "thirteen");
    settings.auto_delete_flags = 1;  // rooms by number: the repeat is designated
    auto use_real_recognizers = [] {
        recognizers_reset();
        views_install();
    };
    // What the next run rebuilds from the title cache (mode 3).
    auto next_load = [&] {
        next_run();
        use_real_recognizers();
        load(log_path());
        return dump();
    };
    for (const uint8_t mode : {0, 3}) {
        SCOPED_TRACE(mode);
        settings.read_tracking_mode = mode;
        next_run();
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'/*").c_str()), 0);
        use_real_recognizers();
        load_log(log);
        screen_state.screen_mode = 1;
        ASSERT_NE(tree_build(title_store.first_title, false), nullptr);
        ASSERT_GT(title_store.deleted_count, 0);
        std::vector<uint32_t> designated;
        for (TitleRecord* r = title_store.first_title; r; r = r->next)
            if ((r->flags & title_flag::delete_mark) && r->kind != title_kind::deleted_stretch)
                designated.push_back(title_info(r)->start_pos);
        EXPECT_EQ(finish_log_file(0), 1);  // quit from the tree: released, then rewritten
        const std::string after_tree = read_file(log_path());
        EXPECT_LT(after_tree.size(), log.size());
        const auto tree_cache = next_load();

        next_run();
        ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'/*").c_str()), 0);
        use_real_recognizers();
        load_log(log);
        for (TitleRecord* r = title_store.first_title; r; r = r->next)
            for (uint32_t pos : designated)
                if (r->kind != title_kind::separator && title_info(r)->start_pos == pos &&
                    !(r->flags & title_flag::delete_mark))
                    title_set_mark(r, title_flag::delete_mark, true);
        EXPECT_EQ(finish_log_file(0), 1);
        EXPECT_EQ(after_tree, read_file(log_path()));
        EXPECT_EQ(tree_cache, next_load());
    }
}

}  // namespace
}  // namespace rova
