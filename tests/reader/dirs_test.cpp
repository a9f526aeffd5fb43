// Opening files and entering directories that do not exist yet.
#include <sys/stat.h>

#include "reader/dirs.h"
#include "reader_test_util.h"

namespace rova::test {
namespace {

class DirsTest : public ReaderTest {
protected:
    static bool is_dir(const std::string& p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
};

TEST_F(DirsTest, OpenCreatesEveryMissingDirectory) {
    // DOS-style: a drive prefix and '\' separators; '/' works as well.
    const std::string target = "C:" + dir_ + "\\OUT\\A/B\\FILE.TXT";
    DosFile f;
    ASSERT_TRUE(open_creating_dirs(target.c_str(), FileMode::write_binary, &f));
    EXPECT_TRUE(f.write("x", 1));
    f.close();
    EXPECT_TRUE(is_dir(path("OUT/A/B")));
    FileStatus st;
    EXPECT_TRUE(dos_stat(path("OUT/A/B/FILE.TXT").c_str(), &st));
    EXPECT_TRUE(messages().empty());
    // Existing directories are passed over.
    ASSERT_TRUE(open_creating_dirs(target.c_str(), FileMode::append_binary, &f));
}

TEST_F(DirsTest, DoubleByteNameWhoseSecondByteIsBackslash) {
    // "表" is 95 5C: its second byte must not split the path.
    const std::string name = path(sjis("表\\OUT.TXT"));
    DosFile f;
    ASSERT_TRUE(open_creating_dirs(name.c_str(), FileMode::write_binary, &f));
    f.close();
    EXPECT_FALSE(is_dir(path("\x95")));
    EXPECT_TRUE(dos_stat(name.c_str(), nullptr));
}

TEST_F(DirsTest, FileInTheWayFailsWithTheMessage) {
    write_file(path("PLAIN"), "not a directory");
    const std::string target = path("PLAIN/SUB/FILE.TXT");
    DosFile f;
    EXPECT_FALSE(open_creating_dirs(target.c_str(), FileMode::write_binary, &f));
    EXPECT_FALSE(f.is_open());
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(sjis_to_utf8(messages()[0]), target + "ﾌｧｲﾙのｵｰﾌﾟﾝに失敗");
}

TEST_F(DirsTest, EnterCreatesAndLeaveComesBack) {
    const std::string start = dos_current_dir();
    const std::string work = path("LOGS\\2024\\");  // one trailing '\' is dropped
    ASSERT_EQ(enter_dir_creating(2, work.c_str()), 0);
    EXPECT_EQ(dos_current_dir(), dos_full_path(path("LOGS/2024").c_str()));
    leave_dir(2, start.c_str());
    EXPECT_EQ(dos_current_dir(), start);

    // A component that cannot be a directory: -1 and no change.
    write_file(path("FILE"), "x");
    EXPECT_EQ(enter_dir_creating(2, path("FILE/SUB").c_str()), -1);
    EXPECT_EQ(dos_current_dir(), start);
}

}  // namespace
}  // namespace rova::test
