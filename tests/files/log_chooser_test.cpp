// The log file chooser over the run's list of files.
#include <gtest/gtest.h>

#include "files/files_fixture.h"
#include "files/log_chooser.h"

namespace rova {
namespace {

class ChooserTest : public FilesScreen {
protected:
    void set_list(const std::vector<std::string>& names) {
        log_files.file_count = static_cast<int16_t>(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) log_files.file_list[i + 1] = far_strdup(path(names[i]).c_str());
        log_files.current_index = 1;
    }
    // The rows inside the window (it starts at column 14, its text at 15).
    static std::string at(const Shot& s, int r) { return s.in_window(r, 15); }
    static int cursor_row(const Shot& s) {
        for (int r = 4; r <= 23; ++r)
            if (s.attr(15, r) == colour(34)) return r;
        return 0;
    }
};

TEST_F(ChooserTest, ShowsEachFileWithItsReadStateAndChoosesByNumber) {
    make_file("ONE.LOG", "T one\r\nxxxxx");  // 12 bytes
    make_file("three.log", "T three", kLater);
    set_list({"ONE.LOG", "GONE.LOG", "three.log"});
    ASSERT_EQ(put_unread_line(dos_full_path(path("ONE.LOG").c_str()).c_str(), "@4"), 0);
    ASSERT_EQ(put_unread_line(dos_full_path(path("three.log").c_str()).c_str(), "2"), 0);

    snap();
    con.key(TermKey::down);
    con.key(TermKey::enter);
    EXPECT_EQ(choose_from_file_list(2), 3);
    con.key(TermKey::esc);
    EXPECT_EQ(choose_from_file_list(1), 0);

    ASSERT_EQ(shots_.size(), 1u);
    const Shot& s = shots_[0];
    EXPECT_EQ(at(s, 3), "ﾛｸﾞﾌｧｲﾙを選択してください");
    EXPECT_EQ(at(s, 4), "   1: *ONE     .LOG      12 24-01-02 03:04 _ _ _ A");
    EXPECT_EQ(at(s, 5), "   2: GONE    .LOG       ### deleted ###");
    EXPECT_EQ(at(s, 6), "   3: +three   .log       7 24-01-03 03:04 _ _ _ A");
    EXPECT_EQ(at(s, 7), "");
    EXPECT_EQ(cursor_row(s), 5);  // it opens on the current file
    EXPECT_NE(s[24].find("↑,↓,←,→,ﾘﾀｰﾝ,ESC"), std::string::npos) << s[24];
}

TEST_F(ChooserTest, PagesStartAtMultiplesOfTheWindowHeight) {
    std::vector<std::string> names;
    for (int i = 1; i <= 45; ++i) names.push_back("F" + std::to_string(100 + i) + ".LOG");
    set_list(names);
    snap();                   // opened on file 30: the page of files 21 to 40
    con.key(TermKey::right);  // the last page, files 41 to 45
    snap();
    con.key(TermKey::enter);
    EXPECT_EQ(choose_from_file_list(30), 45);
    con.key(TermKey::up);
    con.key(TermKey::left);   // back from the first page: file 1
    con.key(TermKey::enter);
    EXPECT_EQ(choose_from_file_list(5), 1);

    ASSERT_EQ(shots_.size(), 2u);
    EXPECT_EQ(at(shots_[0], 4).substr(0, 18), "  21: F121    .LOG");
    EXPECT_EQ(cursor_row(shots_[0]), 13);
    EXPECT_EQ(shots_[0].attr(64, 24), colour(15));
    EXPECT_EQ(shots_[0].attr(66, 24), colour(16));
    EXPECT_EQ(at(shots_[1], 4).substr(0, 18), "  41: F141    .LOG");
    EXPECT_EQ(cursor_row(shots_[1]), 8);
    EXPECT_EQ(shots_[1].attr(66, 24), colour(33));  // nothing follows
}

}  // namespace
}  // namespace rova
