// The log access layer: size and Ctrl-Z, positions, blocks, byte dropping,
// files that cannot be read, reopening the file of a title.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "reader/log_file.h"
#include "reader_test_util.h"

namespace rova::test {
namespace {

class LogFileTest : public ReaderTest {};

// Everything log_gets delivers, piece after piece.
std::string read_all(int n) {
    std::string all;
    char buf[300];
    while (log_gets(buf, n)) all += buf;
    return all;
}

TEST_F(LogFileTest, FinalCtrlZIsNotPartOfTheLog) {
    struct Case {
        const char* bytes;
        uint32_t size;
    } cases[] = {
        {"ab\n\x1a", 3},    // dropped at the end
        {"a\x1a" "b\n", 4}, // inside: counted in the size
        {"\x1a", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        open_log(c.bytes);
        EXPECT_EQ(log_access.log_size, c.size) << c.bytes;
        EXPECT_EQ(log_eof(), c.size == 0 ? 1 : 0);
    }
}

TEST_F(LogFileTest, SeekAtTheSizeFailsAndKeepsThePosition) {
    open_log("0123456789");
    EXPECT_EQ(log_seek(4), 0);
    EXPECT_EQ(log_tell(), 4u);
    EXPECT_EQ(log_seek(10), -1);
    EXPECT_EQ(log_tell(), 4u);
    EXPECT_EQ(log_seek(9), 0);
    EXPECT_EQ(log_getc(), '9');
    EXPECT_EQ(log_eof(), 1);
    EXPECT_EQ(log_getc(), -1);
    EXPECT_EQ(log_tell(), 10u);
}

TEST_F(LogFileTest, GetsDropsNulCrAndCtrlZWithoutCountingThem) {
    open_log(std::string("a\0b\r\nc\x1a" "d\r\r\n\x1a", 12));
    char buf[81];
    ASSERT_NE(log_gets(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "ab\n");
    ASSERT_NE(log_gets(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "cd\n");
    EXPECT_EQ(log_gets(buf, sizeof buf), nullptr);

    // n - 1 bytes are stored; dropped bytes do not use up the room.
    open_log(std::string("\0\0abcdef", 8));
    ASSERT_NE(log_gets(buf, 4), nullptr);
    EXPECT_STREQ(buf, "abc");

    // Only droppable bytes before the end: nothing to deliver.
    open_log(std::string("x\n\r\0", 4));
    ASSERT_NE(log_gets(buf, sizeof buf), nullptr);
    EXPECT_EQ(log_gets(buf, sizeof buf), nullptr);
}

TEST_F(LogFileTest, BlocksOfAnySizeDeliverTheSameBytes) {
    std::string log;
    for (int i = 0; i < 40; ++i) log += "line " + std::to_string(i) + "\r\n";
    std::string expect;
    for (int i = 0; i < 40; ++i) expect += "line " + std::to_string(i) + "\n";
    for (uint32_t size : {1u, 2u, 3u, 7u, 16u, 8192u}) {
        SCOPED_TRACE(size);
        open_log(log);
        log_set_block_size(size);
        EXPECT_EQ(read_all(5), expect);
        // Back and forth across block boundaries.
        ASSERT_EQ(log_seek(8), 0);
        EXPECT_EQ(log_getc(), 'l');
        EXPECT_EQ(log_access.block_start % size, 0u);
        ASSERT_EQ(log_seek(1), 0);
        EXPECT_EQ(log_getc(), 'i');
    }
}

TEST_F(LogFileTest, FileThatCannotBeReadDoesNotOpen) {
    EXPECT_EQ(log_open(path("MISSING.LOG").c_str()), nullptr);
    EXPECT_EQ(log_open(dir_.c_str()), nullptr);  // a directory
    // A FIFO or a device is refused at once: opening a FIFO would wait for a
    // writer, and /dev/zero never ends.
    ASSERT_EQ(mkfifo(path("FIFO.LOG").c_str(), 0600), 0);
    alarm(10);
    EXPECT_EQ(log_open(path("FIFO.LOG").c_str()), nullptr);
    EXPECT_EQ(log_open("/dev/zero"), nullptr);
    alarm(0);
    EXPECT_FALSE(log_is_open());
    EXPECT_EQ(log_eof(), 1);
    char buf[10];
    EXPECT_EQ(log_gets(buf, sizeof buf), nullptr);
    EXPECT_EQ(log_getc(), -1);
    if (geteuid() != 0) {  // root reads everything
        write_file(path("LOCKED.LOG"), "x\n");
        chmod(path("LOCKED.LOG").c_str(), 0);
        EXPECT_EQ(log_open(path("LOCKED.LOG").c_str()), nullptr);
    }
}

TEST_F(LogFileTest, FileShorterThanItsSizeEndsCleanly) {
    open_log("0123456789\n");
    // The file is cut while open: what is no longer there is the end.
    ASSERT_EQ(truncate(path("TEST.LOG").c_str(), 3), 0);
    ASSERT_EQ(log_seek(8), 0);
    EXPECT_EQ(log_getc(), -1);
    EXPECT_EQ(log_eof(), 1);
}

TEST_F(LogFileTest, TitleSeekReopensTheFileOfTheTitle) {
    write_file(path("ONE.LOG"), "one one\n");
    write_file(path("TWO.LOG"), "two two\n");
    log_files.file_list[1] = far_strdup(path("ONE.LOG").c_str());
    log_files.file_list[2] = far_strdup(path("TWO.LOG").c_str());
    log_files.file_count = 2;
    ASSERT_EQ(log_open_file(1), 0);

    TitleRecord* rec = title_alloc(0);
    title_info(rec)->file_no = 2;
    EXPECT_EQ(title_seek(rec, 4), 0);
    EXPECT_EQ(log_access.cur_file, 2);
    char buf[81];
    ASSERT_NE(log_gets(buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "two\n");
    EXPECT_EQ(title_seek(rec, 100), -1);  // past the end of that file
    title_info(rec)->file_no = 3;         // not in the list
    EXPECT_EQ(title_seek(rec, 0), -1);
    title_free(rec);
}

}  // namespace
}  // namespace rova::test
