// The file-name prompt and the directory listing, as a user meets them:
// typing a directory opens the listing, the keys walk through directories
// and pick a file, ESC brings the path back into the prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "files/file_selector.h"
#include "files/files_fixture.h"

namespace rova {
namespace {

class SelectorTest : public FilesScreen {
protected:
    // The listing's rows 3.. (up to the first blank one) as shown.
    static std::vector<std::string> listed(const Shot& s) {
        std::vector<std::string> out;
        for (int r = 3; r <= 22 && !s.in_window(r).empty(); ++r) out.push_back(s.in_window(r));
        return out;
    }
    // The row drawn in the cursor colour, 0 for none.
    static int cursor_row(const Shot& s) {
        for (int r = 3; r <= 22; ++r)
            if (s.attr(17, r) == colour(34)) return r;
        return 0;
    }
    std::string cwd_text() const { return dos_working_dir(); }
};

TEST_F(SelectorTest, ADirectoryAnswerListsItWithMarksSizesDatesAndAttributes) {
    make_dir("LOGS");
    make_dir("LOGS/SUB");
    make_file("LOGS/B.LOG", std::string(1234, 'x'));
    make_file("LOGS/a.log", "12345");
    make_file("LOGS/.secret", "abc");
    set_time("LOGS/SUB");
    set_time("LOGS");
    set_time(".");
    settings.dir_sort_mode = 1;
    // B.LOG has been read in part, a.log to the end.
    ASSERT_EQ(put_unread_line(dos_full_path("LOGS/B.LOG").c_str(), "3"), 0);
    ASSERT_EQ(put_unread_line(dos_full_path("LOGS/a.log").c_str(), "@2"), 0);

    type("LOGS");
    snap();
    con.key(TermKey::esc);  // out of the listing: the prompt again, with the directory
    snap();
    con.key(TermKey::esc);  // and out of the prompt
    EXPECT_EQ(ask(), "<ESC>");

    ASSERT_EQ(shots_.size(), 2u);
    const Shot& s = shots_[0];
    EXPECT_EQ(s.in_window(2), cwd_text() + "\\LOGS");
    EXPECT_EQ(listed(s), (std::vector<std::string>{
                             "  ..\\            <DIR> 24-01-02 03:04  _ _ _ _",
                             "  SUB\\           <DIR> 24-01-02 03:04  _ _ _ _",
                             "  .secret            3 24-01-02 03:04  _ H _ A",
                             " +B       .LOG    1234 24-01-02 03:04  _ _ _ A",
                             " *a       .log       5 24-01-02 03:04  _ _ _ A",
                         }));
    EXPECT_EQ(cursor_row(s), 3);
    EXPECT_EQ(s.attr(17, 4), colour(6));
    // The footer, and blanks where the arrows would be: everything fits.
    EXPECT_NE(s[23].find("↑,↓,←,→,ﾘﾀｰﾝ,ESC"), std::string::npos) << s[23];
    EXPECT_EQ(s.attr(61, 23), colour(33));
    EXPECT_EQ(s.attr(63, 23), colour(33));
    EXPECT_EQ(shots_[1][24], "ﾛｸﾞﾌｧｲﾙ名 = " + cwd_text() + "\\LOGS\\");
}

TEST_F(SelectorTest, SortModesOrderDirectoriesFirstByNameOrTime) {
    make_dir("D");
    make_dir("D/D1");
    make_dir("D/d0");
    make_file("D/B.LOG", "b", kLater);
    make_file("D/a.log", "a", kTime);
    make_file("D/C.LOG", "c", kTime);
    set_time("D/D1", kLater);
    set_time("D/d0", kTime);
    struct Case {
        int mode;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {1, {"..", "D1", "d0", "B.LOG", "C.LOG", "a.log"}},  // names up (byte order)
        {2, {"..", "d0", "D1", "a.log", "C.LOG", "B.LOG"}},  // names down
        {3, {"..", "d0", "D1", "C.LOG", "a.log", "B.LOG"}},  // oldest first, names up on a tie
        {4, {"..", "D1", "d0", "B.LOG", "a.log", "C.LOG"}},  // newest first, names down on a tie
    };
    std::string d = "D";
    ASSERT_EQ(classify_path(d), kPathIsDir);
    for (const Case& c : cases) {
        settings.dir_sort_mode = static_cast<int16_t>(c.mode);
        ASSERT_EQ(list_directory(d.c_str()), 6);
        std::vector<std::string> got;
        for (const DirListEntry* e = dir_listing.head; e; e = e->next) got.push_back(e->name);
        EXPECT_EQ(got, c.names) << "mode " << c.mode;
        // The links agree both ways.
        std::vector<std::string> back;
        for (const DirListEntry* e = dir_listing.tail; e; e = e->prev) back.insert(back.begin(), e->name);
        EXPECT_EQ(back, got) << "mode " << c.mode;
        // Placing them one by one in any order gives the same list.
        free_dir_listing();
        add_dir_entry("..", kAttrDirectory, kTime, 0);
        add_dir_entry("a.log", kAttrArchive, kTime, 1);
        add_dir_entry("D1", kAttrDirectory, kLater, 0);
        add_dir_entry("B.LOG", kAttrArchive, kLater, 1);
        add_dir_entry("C.LOG", kAttrArchive, kTime, 1);
        add_dir_entry("d0", kAttrDirectory, kTime, 0);
        got.clear();
        for (const DirListEntry* e = dir_listing.head; e; e = e->next) got.push_back(e->name);
        EXPECT_EQ(got, c.names) << "mode " << c.mode << ", placed one by one";
    }
    // Mode 0 keeps the order of the directory, with ".." in front.
    settings.dir_sort_mode = 0;
    ASSERT_EQ(list_directory(d.c_str()), 6);
    std::vector<std::string> got;
    for (const DirListEntry* e = dir_listing.head; e; e = e->next) got.push_back(e->name);
    EXPECT_EQ(got.front(), "..");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"..", "B.LOG", "C.LOG", "D1", "a.log", "d0"}));
}

TEST_F(SelectorTest, HiddenFilesAreLeftOutWhenTheSettingAsks) {
    make_dir("LOGS");
    make_dir("LOGS/.cache");
    make_file("LOGS/.secret");
    make_file("LOGS/NIFTY.LOG");
    settings.dir_sort_mode = 1;
    settings.list_hide_system = 1;
    type("LOGS");
    snap();
    con.key(TermKey::esc);
    con.key(TermKey::esc);
    EXPECT_EQ(ask(), "<ESC>");
    ASSERT_EQ(shots_.size(), 1u);
    const std::vector<std::string> rows = listed(shots_[0]);
    ASSERT_EQ(rows.size(), 2u);  // ".." stays: it is the way up, not a hidden file
    EXPECT_EQ(rows[0].substr(0, 5), "  ..\\");
    EXPECT_EQ(rows[1].substr(0, 14), "  NIFTY   .LOG");
}

TEST_F(SelectorTest, WalkingIntoADirectoryAndBackUpThenChoosingAFile) {
    make_dir("SUB");
    make_file("SUB/IN.LOG", "T inside\r\n");
    make_file("TOP.LOG");
    settings.dir_sort_mode = 1;
    con.key(TermKey::enter);  // an empty answer lists the current directory
    snap();
    con.key(TermKey::down);
    con.key(TermKey::enter);  // into SUB
    snap();
    con.key(TermKey::enter);  // ".." back up
    snap();
    con.key(TermKey::enter);  // the cursor is on SUB again: into it
    con.key(TermKey::down);
    con.key(TermKey::enter);  // IN.LOG
    const std::string answer = ask();

    EXPECT_EQ(answer, cwd_text() + "\\SUB\\IN.LOG");
    EXPECT_EQ(read_all(answer), "T inside\r\n");
    ASSERT_EQ(shots_.size(), 3u);
    EXPECT_EQ(shots_[0].in_window(2), cwd_text());
    EXPECT_EQ(listed(shots_[0]).size(), 3u);
    EXPECT_EQ(shots_[1].in_window(2), cwd_text() + "\\SUB");
    EXPECT_EQ(listed(shots_[1])[1].substr(0, 14), "  IN      .LOG");
    EXPECT_EQ(cursor_row(shots_[1]), 3);
    EXPECT_EQ(shots_[2].in_window(2), cwd_text());
    EXPECT_EQ(cursor_row(shots_[2]), 4);  // on the directory just left
}

// Directories that differ only in case are different directories: in "dir",
// beside "Dir" and "DIR", the listing is of "dir" and the file chosen opens.
TEST_F(SelectorTest, ACaseTwinOfTheCurrentDirectoryIsNotListed) {
    for (const char* d : {"Dir", "DIR", "dir"}) make_dir(d);
    make_file("Dir/OTHER.LOG", "T other\r\n");
    make_file("DIR/UPPER.LOG", "T upper\r\n");
    make_file("dir/mine.log", "T mine\r\n");
    ASSERT_EQ(chdir(path("dir").c_str()), 0);
    con.key(TermKey::enter);  // the current directory
    snap();
    con.key(TermKey::down);
    con.key(TermKey::enter);  // mine.log, after ".."
    const std::string answer = ask();
    ASSERT_EQ(shots_.size(), 1u);
    ASSERT_EQ(listed(shots_[0]).size(), 2u);
    EXPECT_EQ(listed(shots_[0])[1].substr(0, 14), "  mine    .log");
    EXPECT_EQ(answer, dos_working_dir() + "\\mine.log");
    EXPECT_EQ(read_all(answer), "T mine\r\n");
}

TEST_F(SelectorTest, EscInTheListingLetsThePathBeFinishedByHand) {
    make_dir("SUB");
    make_file("SUB/IN.LOG");
    type("SUB");
    con.key(TermKey::esc);
    type("IN.LOG");  // appended to "...\SUB\"
    EXPECT_EQ(ask(), cwd_text() + "\\SUB\\IN.LOG");
}

TEST_F(SelectorTest, NamesThatAreNoDirectoryAreTheAnswerAsTyped) {
    make_file("TOP.LOG");
    for (const char* name : {"*.LOG", "NEW.LOG", "TOP.LOG", "NOSUCH\\X.LOG"}) {
        shots_.clear();
        type(name);
        EXPECT_EQ(ask(), name);
        EXPECT_EQ(con.row_text(2), "") << name << ": no listing was shown";
    }
}

TEST_F(SelectorTest, ADriveAloneListsTheRoot) {
    type("A:");
    snap();
    con.key(TermKey::esc);
    snap();
    con.key(TermKey::esc);
    EXPECT_EQ(ask(), "<ESC>");
    ASSERT_EQ(shots_.size(), 2u);
    EXPECT_EQ(shots_[0].in_window(2), "C:\\");
    EXPECT_NE(shots_[0].in_window(3).substr(0, 5), "  ..\\");  // nothing above the root
    EXPECT_EQ(shots_[1][24], "ﾛｸﾞﾌｧｲﾙ名 = C:\\");
}

// A directory the user may not read. Root reads every directory, so the
// listing runs in a child process that has given root up.
TEST_F(SelectorTest, ADirectoryThatCannotBeReadBringsThePromptBack) {
    make_dir("LOCKED");
    make_dir("EMPTY");
    ASSERT_EQ(::chmod(path("LOCKED").c_str(), 0), 0);
    const std::string locked_prompt = "ﾛｸﾞﾌｧｲﾙ名 = " + cwd_text() + "\\LOCKED\\";
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::chmod(dir_.c_str(), 0755) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                std::_Exit(2);
            type("LOCKED");
            snap();
            con.key(TermKey::esc);
            const bool ok = ask() == "<ESC>" && shots_.size() == 1 && shots_[0][24] == locked_prompt &&
                            shots_[0][2].empty();  // no window
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    ::chmod(path("LOCKED").c_str(), 0755);

    // An empty directory still has its way up.
    shots_.clear();
    type("EMPTY");
    snap();
    con.key(TermKey::esc);
    con.key(TermKey::esc);
    EXPECT_EQ(ask(), "<ESC>");
    ASSERT_EQ(shots_.size(), 1u);
    EXPECT_EQ(listed(shots_[0]).size(), 1u);
    EXPECT_EQ(listed(shots_[0])[0].substr(0, 5), "  ..\\");
}

TEST_F(SelectorTest, TwoThousandFilesArePagedWithArrowsOnTheFrame) {
    make_dir("BIG");
    for (int i = 1; i <= 2000; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "BIG/F%04d.LOG", i);
        std::ofstream(path(name), std::ios::binary) << "T\r\n";
    }
    settings.dir_sort_mode = 1;
    type("BIG");
    snap();                    // 0: first page
    con.key(TermKey::right);
    snap();                    // 1: second page
    con.key(TermKey::left);
    for (int i = 0; i < 25; ++i) con.key(TermKey::down);
    snap();                    // 2: the page followed the cursor
    for (int i = 0; i < 101; ++i) con.key(TermKey::right);
    snap();                    // 3: the last page, the cursor on the last file
    con.key(TermKey::enter);
    const std::string answer = ask();

    EXPECT_EQ(answer, cwd_text() + "\\BIG\\F2000.LOG");
    ASSERT_EQ(shots_.size(), 4u);
    // Entry 0 is "..", so entry i is F<i>.
    EXPECT_EQ(shots_[0].in_window(4).substr(0, 14), "  F0001   .LOG");
    EXPECT_EQ(shots_[0].attr(61, 23), colour(33));  // nothing above
    EXPECT_EQ(shots_[0].attr(63, 23), colour(16));  // more below
    EXPECT_EQ(shots_[1].in_window(3).substr(0, 14), "  F0020   .LOG");
    EXPECT_EQ(cursor_row(shots_[1]), 3);
    EXPECT_EQ(shots_[1].attr(61, 23), colour(15));
    EXPECT_NE(shots_[1][23].find("↑"), std::string::npos);
    EXPECT_NE(shots_[1][23].find("↓"), std::string::npos);
    EXPECT_EQ(shots_[2].in_window(3).substr(0, 14), "  F0006   .LOG");
    EXPECT_EQ(cursor_row(shots_[2]), 22);
    EXPECT_EQ(shots_[3].in_window(3).substr(0, 14), "  F1986   .LOG");
    EXPECT_EQ(shots_[3].in_window(17).substr(0, 14), "  F2000   .LOG");
    EXPECT_EQ(shots_[3].in_window(18), "");
    EXPECT_EQ(cursor_row(shots_[3]), 17);
    EXPECT_EQ(shots_[3].attr(63, 23), colour(33));  // nothing below
}

TEST_F(SelectorTest, AResizedTerminalGetsTheWindowAtItsNewHeight) {
    make_dir("D");
    for (int i = 10; i < 40; ++i) make_file("D/F" + std::to_string(i) + ".LOG");
    settings.dir_sort_mode = 1;
    int redraws = 0;
    static int* counter;
    counter = &redraws;
    screen_hooks.redraw = [] { ++*counter; };  // the screen below
    type("D");
    for (int i = 0; i < 18; ++i) con.key(TermKey::down);
    con.resize(21);  // 20 text lines and the label line
    snap();
    con.key(TermKey::enter);
    EXPECT_EQ(ask(), cwd_text() + "\\D\\F27.LOG");
    ASSERT_EQ(shots_.size(), 1u);
    EXPECT_GE(redraws, 1);
    // 15 rows now, the bottom frame on row 18, the cursor kept in sight.
    EXPECT_NE(shots_[0][18].find("ESC"), std::string::npos) << shots_[0][18];
    EXPECT_EQ(cursor_row(shots_[0]), 17);
    EXPECT_EQ(shots_[0].in_window(17).substr(0, 14), "  F27     .LOG");
}

TEST_F(SelectorTest, ShiftJisAndUtf8NamesAreShownAndStillOpen) {
    make_dir("NAMES");
    const std::string kana = sj("ﾛｸﾞ.LOG");     // written by DOS: Shift-JIS bytes
    const std::string kanji = sj("日誌.LOG");
    make_file("NAMES/" + kana, "kana");
    make_file("NAMES/" + kanji, "kanji");
    make_file("NAMES/ログ.log", "utf8");          // written here: UTF-8
    make_file("NAMES/😀.log", "emoji");           // no such character in Shift-JIS
    make_dir("NAMES/テスト");                     // its last byte reads as a lead byte
    make_file("NAMES/テスト/IN.LOG", "inside");
    settings.dir_sort_mode = 1;

    type("NAMES");
    snap();
    for (int i = 0; i < 5; ++i) con.key(TermKey::down);
    con.key(TermKey::enter);  // the emoji file
    EXPECT_EQ(read_all(ask()), "emoji");

    ASSERT_EQ(shots_.size(), 1u);
    const std::vector<std::string> rows = listed(shots_[0]);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1].substr(0, rows[1].find("<DIR>")), "  テスト\\        ");
    // Byte order: ﾛ (DBh) < 日 (93FAh as one code) < ロ in UTF-8 (E3h) < 😀 (F0h).
    EXPECT_EQ(rows[2].substr(0, rows[2].find(" 24-")), "  ﾛｸﾞ     .LOG       4");
    EXPECT_EQ(rows[3].substr(0, rows[3].find(" 24-")), "  日誌    .LOG       5");
    EXPECT_EQ(rows[4].substr(0, rows[4].find(" 24-")), "  ログ    .log       4");
    EXPECT_EQ(rows[5].substr(0, rows[5].find(" 24-")), "  ・      .log       5");

    // Into the UTF-8 directory and out with a file from it.
    type("NAMES");
    con.key(TermKey::down);
    con.key(TermKey::enter);
    snap();
    con.key(TermKey::down);
    con.key(TermKey::enter);
    EXPECT_EQ(read_all(ask()), "inside");
    ASSERT_EQ(shots_.size(), 2u);
    EXPECT_EQ(shots_[1].in_window(2), cwd_text() + "\\NAMES\\テスト");

    // The Shift-JIS names open as well.
    type("NAMES");
    con.key(TermKey::down);
    con.key(TermKey::down);
    con.key(TermKey::enter);
    EXPECT_EQ(read_all(ask()), "kana");
}

TEST_F(SelectorTest, AnAnswerLongerThanTheCallersBuffer) {
    make_dir("SUB");
    make_file("SUB/IN.LOG");
    make_file("TOP.LOG");
    settings.dir_sort_mode = 1;
    // Below the current directory: given relative to it.
    type("SUB");
    con.key(TermKey::down);
    con.key(TermKey::enter);
    EXPECT_EQ(ask("", 12), "SUB\\IN.LOG");

    // Elsewhere: the user is told and asked again.
    ASSERT_EQ(chdir(path("SUB").c_str()), 0);
    type("..");
    con.key(TermKey::down);
    con.key(TermKey::down);
    con.key(TermKey::enter);  // TOP.LOG
    snap();
    con.key(TermKey::enter);  // the key the message waits for
    snap();
    con.key(TermKey::esc);
    EXPECT_EQ(ask("", 12), "<ESC>");
    ASSERT_EQ(shots_.size(), 2u);
    EXPECT_EQ(shots_[0][24].rfind("ﾌｧｲﾙ名が長すぎます", 0), 0u) << shots_[0][24];
    EXPECT_NE(shots_[1][24].find("\\TOP.LOG"), std::string::npos) << shots_[1][24];
}

TEST_F(SelectorTest, ListingMemoryRunsOutEntriesAreLeftOut) {
    make_dir("D");
    for (int i = 0; i < 50; ++i) make_file("D/F" + std::to_string(100 + i) + ".LOG");
    std::string d = "D";
    ASSERT_EQ(classify_path(d), kPathIsDir);
    heap_set_limit(heap_in_use() + 2000);
    const int n = list_directory(d.c_str());
    EXPECT_GT(n, 0);
    EXPECT_LT(n, 51);
    int linked = 0;
    for (const DirListEntry* e = dir_listing.head; e; e = e->next) ++linked;
    EXPECT_EQ(linked, n);
    free_dir_listing();
    heap_set_limit(0);
}

// Placing and drawing, on their own.
TEST(DirEntryLineTest, NamesThatDoNotFitAreCutAndMarked) {
    struct Case {
        const char* raw;
        const char* shown;
    };
    const Case cases[] = {
        {"NIFTY.LOG", "NIFTY   .LOG"},
        {"README", "README  .   "},
        {"session-1993-05.log", "session-199~"},
        {"a.b.c", "a.b.c       "},
        {"new\x1b[2Jname", "new?[2Jname "},  // a control byte never reaches the terminal
        {"\x82", "?       .   "},             // a lone lead byte
    };
    for (const Case& c : cases) EXPECT_EQ(name_columns(c.raw), c.shown) << c.raw;
    EXPECT_EQ(size_columns(9999999), "9999999");
    EXPECT_EQ(size_columns(12345678), " 12056K");
    EXPECT_EQ(size_columns(int64_t{5} << 32), " 20480M");
}

TEST(PathSeparatorTest, AUtf8NameEndingInALeadByteGetsASlash) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"C:\\LOGS", "C:\\LOGS\\"},
        {"C:\\LOGS\\", "C:\\LOGS\\"},
        {"C:\\\x95\x5c", "C:\\\x95\x5c\\"},  // 表: its second byte is no separator
        {"C:\\テスト", "C:\\テスト/"},     // UTF-8: the last byte 88h reads as a lead byte
        {"C:\\ログ", "C:\\ログ\\"},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        append_separator(t);
        EXPECT_EQ(t, c.expected) << c.text;
    }
}

}  // namespace
}  // namespace rova
