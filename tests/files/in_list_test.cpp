// The file selector, the log file chooser and the shell as the title list
// reaches them: ﾌｧｲﾙ# (Shift+F4) and DOS (Shift+F1).
#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "files/files_install.h"
#include "persist/change_watch.h"
#include "persist/exit_processing.h"
#include "screen/list_fixture.h"

namespace rova {
namespace {

class FilesInListTest : public ListScreen {
protected:
    void reset_layers() override { reset_state<Layer::files>(); }
    void SetUp() override {
        ListScreen::SetUp();
        files_install();
    }
    static std::string upper(std::string s) {
        for (char& c : s)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return s;
    }
};

TEST_F(FilesInListTest, FileHashWithOneFileTurnsADirectoryIntoTheListing) {
    ASSERT_EQ(mkdir((dir_ + "/LOGS").c_str(), 0755), 0);
    std::ofstream(dir_ + "/LOGS/NEXT.LOG", std::ios::binary) << "T next\r\n";
    open_log(titles(3));
    // First a look, and back to the list with ESC twice.
    con.key(TermKey::f4, kModShift);
    con.text(dir_ + "/LOGS");
    con.key(TermKey::enter);
    snap();
    con.key(TermKey::esc);
    con.key(TermKey::esc);
    snap();
    // Then the file.
    con.key(TermKey::f4, kModShift);
    con.text(dir_ + "/LOGS");
    con.key(TermKey::enter);
    con.key(TermKey::down);
    con.key(TermKey::enter);
    EXPECT_EQ(title_list_run(0), kListTypedFile);

    const std::string expected = upper(dos_full_path((dir_ + "/LOGS/NEXT.LOG").c_str()));
    EXPECT_EQ(std::string(log_files.current_log), expected);
    FileStatus st;
    EXPECT_TRUE(dos_stat(log_files.current_log, &st));
    ASSERT_EQ(snaps_.size(), 2u);
    EXPECT_NE(snaps_[0][2].find("\\LOGS"), std::string::npos) << snaps_[0][2];
    EXPECT_NE(snaps_[0][4].find("NEXT    .LOG"), std::string::npos) << snaps_[0][4];
    // Back in the list, the window is gone and the titles are there again.
    EXPECT_EQ(snaps_[1][3].substr(0, 8), " title 1");
    EXPECT_EQ(snaps_[1][4].find("NEXT"), std::string::npos) << snaps_[1][4];
}

TEST_F(FilesInListTest, FileHashWithSeveralFilesOffersTheRunsList) {
    const std::string second = dir_ + "/SECOND.LOG";
    std::ofstream(second, std::ios::binary) << "T x\r\n";
    open_log(titles(3));
    log_files.file_count = 2;
    log_files.file_list[1] = far_strdup(log_files.current_log);
    log_files.file_list[2] = far_strdup(second.c_str());
    con.key(TermKey::f4, kModShift);
    snap();
    con.key(TermKey::down);
    con.key(TermKey::enter);
    EXPECT_EQ(title_list_run(0), 2);
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_NE(snaps_[0][3].find("ﾛｸﾞﾌｧｲﾙを選択してください"), std::string::npos) << snaps_[0][3];
    EXPECT_NE(snaps_[0][5].find("2:  SECOND  .LOG"), std::string::npos) << snaps_[0][5];
}

TEST_F(FilesInListTest, DosShellComesBackToTheSameTitleOrReloadsAChangedLog) {
    settings.read_tracking_mode = 1;
    open_log(titles(5));
    record_log_time();
    const std::string log = log_files.current_log;
    {
        StandInShell shell(dir_ + "/shell.sh", "exit 0");
        con.key(TermKey::down);
        con.key(TermKey::f1, kModShift);  // DOS, nothing changed
        snap();
        quit_keys();
        EXPECT_EQ(title_list_run(0), 0);
    }
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_EQ(snaps_[0].cursor, 4);  // the same title, the list drawn again
    EXPECT_EQ(snaps_[0][3].substr(0, 8), " title 1");

    // Now another program appends to the log while the shell runs.
    reset_load<Layer::files>();
    ASSERT_EQ(title_memory_setup(), 0);
    open_log(titles(5));
    record_log_time();
    StandInShell shell(dir_ + "/shell.sh", "printf 'T later\\r\\n' >> '" + log + "'");
    con.key(TermKey::f1, kModShift);
    snap();
    con.key(TermKey::enter);  // the message waits for a key
    EXPECT_EQ(title_list_run(2), kListReload);
    ASSERT_EQ(snaps_.size(), 2u);
    EXPECT_EQ(snaps_[1][24].rfind("TEST.LOG ﾌｧｲﾙが変更されたので，読み直します", 0), 0u) << snaps_[1][24];
    EXPECT_EQ(unread_memory.unread_position, 2);  // the read state was saved
}

}  // namespace
}  // namespace rova
