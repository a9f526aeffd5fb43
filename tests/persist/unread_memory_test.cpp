// The unread memory table through a real ROVA.DAT: load, lookup, update and
// save, with the lines that must be dropped, kept or never overrun.
#include "persist/unread_memory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "platform/heap.h"
#include "reset_state.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace rova {
namespace {

class UnreadMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_state<Layer::persist>();
        dir_ = tmp_.path();
        dat_ = (dir_ / "ROVA.DAT").string();
    }
    void TearDown() override { reset_state<Layer::persist>(); }

    std::string make_log(const std::string& name, int64_t mtime = 0) {
        fs::path p = dir_ / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "log\n";
        if (mtime) {
            // Set the time through the file clock so that the test does not
            // depend on the operating system's calls.
            auto now_sys = std::chrono::system_clock::now();
            auto now_file = fs::file_time_type::clock::now();
            auto want = std::chrono::system_clock::time_point(std::chrono::seconds(mtime));
            fs::last_write_time(p, now_file + (want - now_sys));
        }
        return p.string();
    }
    static std::string key(const std::string& path) { return dos_full_path(path.c_str()); }

    void write_dat(const std::string& text) { std::ofstream(dat_, std::ios::binary) << text; }
    std::string read_dat() {
        std::ifstream in(dat_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    TempDir tmp_;
    fs::path dir_;
    std::string dat_;
};

TEST_F(UnreadMemoryTest, RoundTripKeepsFormsDropsZeroLinesAndEmptiedSlots) {
    const std::string a = make_log("a.log"), b = make_log("b.log"), c = make_log("c.log", 1000000000);
    const std::string d = make_log("d.log"), spaced = make_log("logs 01/e.log");
    write_dat(key(a) + " 5\r\n" +
              key(b) + " @10 123\r\n" +
              "C:\\GONE.LOG 0\r\n" +       // count 0: dropped at the end
              "NOBLANK\r\n" +              // never matches, never written
              key(d) + " 7\r\n" +
              key(spaced) + " 3\r\n");
    ASSERT_EQ(load_unread_memory(dat_.c_str()), 0);
    EXPECT_TRUE(unread_memory.loaded);

    // Lookup by the upper-cased full path; the value skips one '@'.
    int sa = find_unread_line(a.c_str(), true);
    ASSERT_EQ(sa, 0);
    EXPECT_STREQ(unread_memory.unread_key_path, key(a).c_str());
    EXPECT_EQ(unread_start_value(sa), 5);
    int sb = find_unread_line(b.c_str(), true);
    EXPECT_EQ(sb, 1);
    EXPECT_EQ(unread_start_value(sb), 10);
    EXPECT_EQ(find_unread_line(c.c_str(), false), -1);
    // A blank inside the directory name does not hide the line.
    int se = find_unread_line(spaced.c_str(), true);
    EXPECT_EQ(se, 5);
    EXPECT_EQ(unread_start_value(se), 3);

    // a: all read now -> "@COUNT TIME"; b: un-read -> its line goes, slot empty.
    find_unread_line(a.c_str(), true);
    unread_memory.unread_position = -12;
    find_unread_line(c.c_str(), true);  // key of c, whose time is known
    unread_memory.unread_position = -4;
    ASSERT_EQ(update_unread_line(-1), 0);  // c takes the first empty slot: none yet, so slot 6
    find_unread_line(a.c_str(), true);
    unread_memory.unread_position = 8;
    ASSERT_EQ(update_unread_line(sa), 0);
    find_unread_line(b.c_str(), true);
    unread_memory.unread_position = 0;
    ASSERT_EQ(update_unread_line(sb), 0);
    EXPECT_EQ(unread_memory.unread_lines[1], nullptr);
    // Lines after the emptied slot are still found.
    EXPECT_EQ(find_unread_line(d.c_str(), false), 4);

    ASSERT_EQ(save_unread_memory(dat_.c_str()), 0);
    EXPECT_EQ(read_dat(), key(a) + " 8\r\n" +
                          key(d) + " 7\r\n" +
                          key(spaced) + " 3\r\n" +
                          key(c) + " @4 1000000000\r\n");

    // And back: the saved file gives the same answers.
    unread_memory_reset();
    ASSERT_EQ(load_unread_memory(dat_.c_str()), 0);
    int sc = find_unread_line(c.c_str(), true);
    EXPECT_EQ(sc, 3);
    EXPECT_EQ(unread_start_value(sc), 4);
    EXPECT_EQ(find_unread_line(b.c_str(), false), -1);
}

TEST_F(UnreadMemoryTest, NewLogTakesFirstEmptySlotAndReplacesItsOwnLine) {
    const std::string a = make_log("a.log"), b = make_log("b.log");
    write_dat(key(a) + " 2\r\n");
    load_unread_memory(dat_.c_str());
    find_unread_line(b.c_str(), true);
    unread_memory.unread_position = 6;
    ASSERT_EQ(update_unread_line(-1), 0);
    EXPECT_EQ(find_unread_line(b.c_str(), false), 1);
    // Updating again replaces, never duplicates.
    int sb = find_unread_line(b.c_str(), true);
    unread_memory.unread_position = 9;
    update_unread_line(sb);
    ASSERT_EQ(save_unread_memory(dat_.c_str()), 0);
    EXPECT_EQ(read_dat(), key(a) + " 2\r\n" + key(b) + " 9\r\n");
    // Lines that log organization adds for its output files.
    EXPECT_EQ(put_unread_line(key(a).c_str(), "@3"), 0);
    find_unread_line(a.c_str(), true);
    EXPECT_EQ(unread_start_value(0), 3);
}

// The key is written out here, not made by the function that makes it: "C:",
// the absolute path with '\' separators, single-byte letters upper-cased.
TEST_F(UnreadMemoryTest, TheKeyIsTheUpperCasedFullPath) {
    const std::string log = make_log("Mixed Case/a.log");
    std::string expected = "C:" + fs::absolute(log).string();
    for (char& c : expected) {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    ASSERT_NE(expected, "C:" + log);  // the directory has lower-case letters to change
    find_unread_line(log.c_str(), true);
    unread_memory.unread_position = 2;
    ASSERT_EQ(update_unread_line(-1), 0);
    ASSERT_EQ(save_unread_memory(dat_.c_str()), 0);
    EXPECT_EQ(read_dat(), expected + " 2\r\n");
}

// ROVA.DAT is a DOS text file: it ends at a 1Ah byte, whatever follows.
TEST_F(UnreadMemoryTest, ReadingStopsAtTheEndOfFileByte) {
    write_dat("C:\\A.LOG 3\r\n\x1a" "C:\\B.LOG 4\r\n");
    ASSERT_EQ(load_unread_memory(dat_.c_str()), 0);
    EXPECT_EQ(find_unread_line("C:\\A.LOG", false), 0);
    EXPECT_EQ(find_unread_line("C:\\B.LOG", false), -1);
    EXPECT_EQ(unread_memory.unread_lines[1], nullptr);
}

// "a.log" and "A.LOG" share the upper-cased key, but the time written is that
// of the log that was read, looked up by its own name.
TEST_F(UnreadMemoryTest, TheTimeIsThatOfTheLogItselfNotOfItsCaseTwin) {
    const std::string mine = make_log("twin/a.log", 1000000000);
    make_log("twin/A.LOG", 1200000000);
    find_unread_line(mine.c_str(), true);
    unread_memory.unread_position = -3;
    ASSERT_EQ(update_unread_line(-1), 0);
    EXPECT_EQ(std::string(unread_memory.unread_lines[0]), key(mine) + " @3 1000000000");
}

// Another run saved the file after this one loaded it: its lines stay, only
// the lines this run set or removed change (the last writer no longer wins).
TEST_F(UnreadMemoryTest, OnlyThisRunsLinesChange) {
    const std::string a = make_log("a.log"), b = make_log("b.log"), c = make_log("c.log"), d = make_log("d.log");
    write_dat(key(a) + " 1\r\n" + key(b) + " 2\r\n" + key(d) + " 4\r\n");
    ASSERT_EQ(load_unread_memory(dat_.c_str()), 0);
    // Meanwhile another run: b read further, c new, d left alone.
    write_dat(key(a) + " 1\r\n" + key(b) + " 5\r\n" + key(d) + " 4\r\n" + key(c) + " 3\r\n");
    // This run: a read further, d un-read (its line goes).
    int slot = find_unread_line(a.c_str(), true);
    unread_memory.unread_position = 7;
    update_unread_line(slot);
    slot = find_unread_line(d.c_str(), true);
    unread_memory.unread_position = 0;
    update_unread_line(slot);
    ASSERT_EQ(save_unread_memory(dat_.c_str()), 0);
    EXPECT_EQ(read_dat(), key(a) + " 7\r\n" + key(b) + " 5\r\n" + key(c) + " 3\r\n");
}

// A line of the log in a form the program never writes ("KEY 2@8 456"):
// the lookup finds it by its key, so the save replaces it with this run's
// line; keeping it would give the old count back on the next run.
TEST_F(UnreadMemoryTest, ALineOfOddFormIsReplacedByThisRunsLine) {
    const std::string a = make_log("a.log");
    write_dat(key(a) + " 2@8 456\r\n" + "C:\\B.LOG 4\r\n");
    ASSERT_EQ(load_unread_memory(dat_.c_str()), 0);
    const int slot = find_unread_line(a.c_str(), true);
    ASSERT_GE(slot, 0);
    unread_memory.unread_position = 12;
    update_unread_line(slot);
    ASSERT_EQ(save_unread_memory(dat_.c_str()), 0);
    EXPECT_EQ(read_dat(), key(a) + " 12\r\n" + "C:\\B.LOG 4\r\n");
    unread_memory_reset();
    ASSERT_EQ(load_unread_memory(dat_.c_str()), 0);
    EXPECT_EQ(unread_start_value(find_unread_line(a.c_str(), true)), 12);
}

// A damaged line (a NUL byte in it) is one line: the line after it is read
// and kept as it is.
TEST_F(UnreadMemoryTest, ALineWithANulByteKeepsTheNextLine) {
    write_dat(std::string("C:\\X.LOG\0junk\r\n", 15) + "C:\\B.LOG 4\r\n");
    ASSERT_EQ(load_unread_memory(dat_.c_str()), 0);
    EXPECT_GE(find_unread_line("C:\\B.LOG", false), 0);
    put_unread_line("C:\\C.LOG", "2");
    ASSERT_EQ(save_unread_memory(dat_.c_str()), 0);
    EXPECT_NE(read_dat().find("C:\\B.LOG 4\r\n"), std::string::npos) << read_dat();
}

TEST_F(UnreadMemoryTest, MissingFileIsEmptyButLoaded) {
    ASSERT_EQ(load_unread_memory((dir_ / "none.dat").string().c_str()), 0);
    EXPECT_TRUE(unread_memory.loaded);
    EXPECT_EQ(find_unread_line("x.log", true), -1);
}

TEST_F(UnreadMemoryTest, SaveCreatesDirectoriesAndFailureKeepsOldFile) {
    const std::string nested = (dir_ / "share" / "rova" / "ROVA.DAT").string();
    const std::string a = make_log("a.log");
    find_unread_line(a.c_str(), true);
    unread_memory.unread_position = 1;
    update_unread_line(-1);
    ASSERT_EQ(save_unread_memory(nested.c_str()), 0);
    EXPECT_TRUE(fs::exists(nested));

    // A directory that cannot be made (a file stands in its way): nothing
    // is written and nothing is left behind.
    std::ofstream(dir_ / "blocker") << "x";
    EXPECT_EQ(save_unread_memory((dir_ / "blocker" / "ROVA.DAT").string().c_str()), -1);
    write_dat("OLD 1\r\n");
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    FileStatus st;
    dos_stat(dir_.string().c_str(), &st);
    int r = save_unread_memory(dat_.c_str());
    fs::permissions(dir_, fs::perms::owner_all);
    if (!st.writable) {  // root writes anywhere
        EXPECT_EQ(r, -1);
        EXPECT_EQ(read_dat(), "OLD 1\r\n");
    }
}

// A new ROVA.DAT gets the umask's bits (a private umask keeps it private);
// an existing one keeps its own.
TEST_F(UnreadMemoryTest, TheFileHonoursTheUmask) {
    auto mode_of = [](const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 0u;
    };
    const mode_t old_mask = ::umask(077);
    put_unread_line("C:\\A.LOG", "3");
    ASSERT_EQ(save_unread_memory(dat_.c_str()), 0);
    EXPECT_EQ(mode_of(dat_), 0600u);
    ::chmod(dat_.c_str(), 0644);
    ASSERT_EQ(save_unread_memory(dat_.c_str()), 0);
    EXPECT_EQ(mode_of(dat_), 0644u);
    ::umask(old_mask);
}

TEST_F(UnreadMemoryTest, LimitsAreNeverOverrun) {
    // 1001 lines: only 1000 are held; a new log then finds no slot.
    std::string text;
    for (int i = 0; i < kUnreadSlots + 1; ++i) text += "C:\\L" + std::to_string(i) + " 1\r\n";
    write_dat(text);
    ASSERT_EQ(load_unread_memory(dat_.c_str()), 0);
    EXPECT_EQ(find_unread_line("C:\\L999", false), 999);
    EXPECT_EQ(find_unread_line("C:\\L1000", false), -1);
    find_unread_line((dir_ / "new.log").string().c_str(), true);
    unread_memory.unread_position = 5;
    EXPECT_EQ(update_unread_line(-1), -1);

    // A line longer than any key is passed over whole, not split in two.
    unread_memory_reset();
    write_dat(std::string(kUnreadLineMax + 100, 'X') + " 4\r\nC:\\B 2\r\n");
    load_unread_memory(dat_.c_str());
    EXPECT_EQ(find_unread_line("C:\\B", false), 1);
    EXPECT_EQ(unread_memory.unread_lines[2], nullptr);
}

// The lines read before memory ran out are used, but the table is not the
// file: writing it would lose the lines it could not hold, so the file is
// kept as it is.
TEST_F(UnreadMemoryTest, OutOfMemoryKeepsLinesReadSoFarAndTheFile) {
    std::string text;
    for (int i = 0; i < 50; ++i) text += "C:\\LOG" + std::to_string(i) + " 1\r\n";
    write_dat(text);
    heap_set_limit(heap_in_use() + 100);
    EXPECT_EQ(load_unread_memory(dat_.c_str()), -1);
    heap_set_limit(0);
    EXPECT_EQ(find_unread_line("C:\\LOG0", false), 0);
    EXPECT_EQ(find_unread_line("C:\\LOG49", false), -1);
    find_unread_line("C:\\NEW.LOG", true);
    unread_memory.unread_position = 3;
    update_unread_line(-1);
    EXPECT_EQ(save_unread_memory(dat_.c_str()), -1);
    EXPECT_EQ(read_dat(), text);
}

}  // namespace
}  // namespace rova
