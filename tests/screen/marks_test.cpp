// The marks as a user sets them from the title list: selection, the
// selection of a stretch and of a comment group, tags, the read state, and
// the delete designations with their questions and counts.
#include <gtest/gtest.h>

#include "screen/list_fixture.h"
#include "screen/marks.h"

namespace rova {
namespace {

constexpr uint8_t kCtrlShift = kModCtrl | kModShift;

class MarksTest : public ListScreen {
protected:
    // The mark column of rows 3.. for the records shown from the top.
    std::string marks(const Screen& s, int count) const {
        std::string m;
        for (int r = 3; r < 3 + count; ++r) m += s[r].empty() ? ' ' : s[r][0];
        return m;
    }
};

TEST_F(MarksTest, SelectUpToTwiceSelectsThenDeselectsTheStretch) {
    bind('U', 0x03);  // ↑選
    open_log(titles(8));
    title_set_mark(record(2), title_flag::selected, true);
    for (int i = 0; i < 4; ++i) con.key(TermKey::down);
    con.text("U");
    snap();
    con.text("U");
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 2u);
    EXPECT_EQ(marks(snaps_[0], 8), "+++++   ");  // the one already selected stays so
    EXPECT_EQ(snaps_[0].cursor, 7);
    EXPECT_EQ(marks(snaps_[1], 8), "        ");
    EXPECT_EQ(title_store.selected_count, 0);
}

TEST_F(MarksTest, SelectOnASeparatorMovesOnAndOnTheEndDoesNothing) {
    open_log("T a\r\nbody\r\nS b\r\nbody\r\nT c\r\nbody\r\n");
    con.key(TermKey::down);  // the separator
    con.text(" ");
    snap();
    con.key(TermKey::down);
    con.key(TermKey::down);  // the end-of-data record
    con.text(" ");
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 2u);
    EXPECT_EQ(snaps_[0].cursor, 5);  // moved on to b, nothing selected
    EXPECT_EQ(marks(snaps_[0], 4), "    ");
    EXPECT_EQ(snaps_[1].cursor, 7);
    EXPECT_EQ(title_store.selected_count, 0);
}

TEST_F(MarksTest, SelectCountsAndMarks) {
    open_log(titles(4));
    con.text(" ");
    con.text(" ");
    con.key(TermKey::up);
    con.text(" ");  // title 2 again: deselected
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_EQ(marks(snaps_[0], 4), "+   ");
    EXPECT_EQ(snaps_[0].cursor, 5);
    EXPECT_EQ(title_store.selected_count, 1);
}

TEST_F(MarksTest, TagsAndTheirSearch) {
    open_log(titles(300), 25);
    const int32_t loaded = title_store.title_count;
    con.key(TermKey::f9, kModShift);  // ﾀｸﾞ→ without any tag
    snap();
    con.key(TermKey::down);
    con.key(TermKey::down);
    con.key(TermKey::f7, kModShift);  // ﾀｸﾞ設 on title 3
    con.key(TermKey::f2);             // ﾄｯﾌﾟ
    con.key(TermKey::f9, kModShift);  // ﾀｸﾞ→
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 2u);
    EXPECT_EQ(snaps_[0][24].rfind("ﾀｸﾞが見つかりません", 0), 0u) << snaps_[0][24];
    EXPECT_EQ(snaps_[0].cursor, 3);
    EXPECT_EQ(snaps_[1].cursor, 5);
    EXPECT_EQ(con.attr_at(1, 5), settings.color_table[27]);  // a tag shows only as a colour
    EXPECT_EQ(title_store.tagged_count, 1);
    EXPECT_EQ(log_files.file_changed[1] & 1, 1);
    EXPECT_LE(title_store.title_count, loaded + 100);  // no walk to the end of the log
}

TEST_F(MarksTest, TagRefusedOnTheEndRecord) {
    open_log(titles(2));
    con.key(TermKey::f3);  // ﾗｽﾄ
    con.key(TermKey::down);
    con.key(TermKey::f7, kModShift);
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_EQ(snaps_[0][24].rfind("ﾀｸﾞ設定ができません", 0), 0u) << snaps_[0][24];
    EXPECT_EQ(title_store.tagged_count, 0);
}

// →選 follows the comment tree's order: a message, then its comments, each
// followed by its own.
TEST_F(MarksTest, SelectCommentGroupTogglesTheThread) {
    bind('G', 0x04);  // →選
    open_log(titles(6));
    const int comments[] = {2, 1, 0, 0, 0, 0};
    for (int n = 1; n <= 6; ++n) title_info(record(n))->room = static_cast<uint16_t>(comments[n - 1]);
    screen_state.screen_mode = 2;
    con.text("G");
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_EQ(marks(snaps_[0], 6), "++++  ");
    EXPECT_EQ(snaps_[0].cursor, 7);  // the fifth title
    screen_state.screen_mode = 1;
}

TEST_F(MarksTest, SelectCommentGroupDoesNothingInNormalMode) {
    bind('G', 0x04);
    open_log(titles(3));
    title_info(record(1))->room = 2;
    con.text("G");
    snap();
    quit_keys();
    title_list_run(0);
    EXPECT_EQ(title_store.selected_count, 0);
    EXPECT_EQ(snaps_[0].cursor, 3);
}

TEST_F(MarksTest, ReadStateCommands) {
    struct Case {
        const char* name;
        uint8_t tracking;
        int16_t single_key;
        std::vector<int> read_before;
        uint8_t mods;
        TermKey key;           // 既ｾｯﾄ Ctrl+Shift+F5, 既ｷｬﾝ Ctrl+Shift+F6
        const char* answer;    // nullptr: no question expected
        std::string question;
        std::string marks;     // titles 1..5 afterwards
        int cursor;
    };
    const Case cases[] = {
        {"set with tracking off", 0, 0, {}, kCtrlShift, TermKey::f5, nullptr, "", "     ", 5},
        {"set up to here", 1, 0, {}, kCtrlShift, TermKey::f5, "y", "ここまでを既読としますか(Y/N)", "---  ", 5},
        {"set, answered no", 1, 0, {}, kCtrlShift, TermKey::f5, "n", "ここまでを既読としますか(Y/N)", "     ", 5},
        {"cancel from here", 1, 0, {1, 2, 3, 4, 5}, kCtrlShift, TermKey::f6, "y", "以降の既読を取消しますか(Y/N)",
         "--   ", 5},
        {"single key: this title, then down", 1, 1, {}, kCtrlShift, TermKey::f5, nullptr, "", "  -  ", 6},
        {"single key cancel", 1, 1, {1, 2, 3, 4, 5}, kCtrlShift, TermKey::f6, nullptr, "", "-- --", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings.read_tracking_mode = c.tracking;
        settings.read_mark_flag = c.single_key;
        open_log(titles(5));
        for (int n : c.read_before) record(n)->flags |= title_flag::read;
        con.key(TermKey::down);
        con.key(TermKey::down);
        con.key(c.key, c.mods);
        if (c.answer) {
            snap();
            con.text(c.answer);
        }
        snap();
        quit_keys();
        title_list_run(0);
        ASSERT_EQ(snaps_.size(), c.answer ? 2u : 1u);
        if (c.answer) {
            EXPECT_EQ(snaps_[0][24].rfind(c.question, 0), 0u) << snaps_[0][24];
        } else {
            EXPECT_EQ(snaps_[0][24].find("(Y/N)"), std::string::npos);
        }
        EXPECT_EQ(marks(snaps_.back(), 5), c.marks);
        EXPECT_EQ(snaps_.back().cursor, c.cursor);
        TearDown();
        SetUp();
        snaps_.clear();
    }
}

TEST_F(MarksTest, DeleteDesignationOfTheCurrentTitleAndOfTheSelection) {
    settings.read_tracking_mode = 1;
    open_log("H forum\r\n" + titles(4));
    con.key(TermKey::del);  // 削除 on the header: its items stay, so it does too
    snap();
    con.key(TermKey::del);  // title 1: designated, the cursor moves on
    con.text(" ");          // select titles 2 and 3
    con.text(" ");
    con.key(TermKey::del);
    snap();
    con.text("y");
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 3u);
    EXPECT_EQ(marks(snaps_[0], 5), "     ");
    EXPECT_EQ(snaps_[0].cursor, 4);
    EXPECT_EQ(snaps_[1][24].rfind("2件を削除指定しますか(Y/N)", 0), 0u) << snaps_[1][24];
    EXPECT_EQ(marks(snaps_[2], 5), " ddd ");
    EXPECT_EQ(title_store.deleted_count, 3);
    EXPECT_EQ(title_store.selected_count, 0);
}

TEST_F(MarksTest, CancellingSelectionsAndDesignations) {
    open_log(titles(5));
    con.key(TermKey::f5, kModShift);  // 取消 with nothing selected
    snap();
    con.action([] {
        for (int n : {1, 2, 3}) title_set_mark(record(n), title_flag::delete_mark, true);
        for (int n : {2, 5}) title_set_mark(record(n), title_flag::selected, true);
    });
    con.key(TermKey::f6, kModShift);  // 削ｷｬﾝ: only title 2 is both
    snap();
    con.text("y");
    con.key(TermKey::f5, kModShift);  // 取消
    snap();
    con.text("y");
    snap();
    quit_keys();
    title_list_run(0);
    ASSERT_EQ(snaps_.size(), 4u);
    EXPECT_EQ(snaps_[0][24].rfind("取り消しができません", 0), 0u) << snaps_[0][24];
    EXPECT_EQ(snaps_[1][24].rfind("1件の削除指定を取り消しますか(Y/N)", 0), 0u) << snaps_[1][24];
    EXPECT_EQ(snaps_[2][24].rfind("1件の選択を取り消しますか(Y/N)", 0), 0u) << snaps_[2][24];
    EXPECT_EQ(marks(snaps_[3], 5), "d d  ");
    EXPECT_EQ(title_store.deleted_count, 2);
    EXPECT_EQ(title_store.selected_count, 0);
}

}  // namespace
}  // namespace rova
