// ＩＤ, ｺﾒ+ID and 元CMT as a user drives them.
#include <gtest/gtest.h>

#include "views/id_filter.h"
#include "views_fixture.h"

namespace rova {
namespace {

class IdFilterTest : public ViewsScreen {
protected:
    void SetUp() override {
        ViewsScreen::SetUp();
        bind('c', 0x05);  // 元CMT has no key of its own
    }
    // The subjects of the shown titles ("" for other records).
    static std::vector<std::string> shown_subjects() {
        std::vector<std::string> v;
        for (const std::string& t : shown_texts()) {
            const std::size_t at = t.rfind("　");
            v.push_back(at == std::string::npos ? t : t.substr(at + 3));
        }
        return v;
    }
};

// PXA wrote 1 and a deep comment 4 in the thread of 2; PXB and PXC the rest.
const Lines kRoom = forum_start() + msg(1, "PXA01234", "a-own") + msg(2, "PXB05678", "b-root") +
                    msg(3, "PXC09999", "c-on-2", 2) + msg(4, "PXA01234", "a-on-3", 3) +
                    msg(5, "PXB05678", "b-alone") + msg(6, "PXC09999", "c-on-5", 5);

TEST_F(IdFilterTest, IdNarrowsToTheAuthorAndBack) {
    open_log(kRoom);
    std::vector<std::string> in_id;
    con.key(TermKey::down);  // message 1, by PXA01234
    con.key(TermKey::f9);    // ＩＤ
    snap();
    con.action([&] { in_id = shown_subjects(); });
    con.key(TermKey::esc);
    snap();
    // From the content view of message 2 the ID is the one of that title.
    con.key(TermKey::down);
    con.key(TermKey::enter);
    con.key(TermKey::f9);
    con.key(TermKey::esc);
    std::vector<std::string> from_view;
    con.action([&] { from_view = shown_subjects(); });
    run_list();
    EXPECT_EQ(in_id, (std::vector<std::string>{"a-own", "a-on-3"}));
    EXPECT_EQ(from_view, (std::vector<std::string>{"b-root", "b-alone"}));
    ASSERT_EQ(snaps_.size(), 2u);
    EXPECT_NE(snaps_[0][0].find(" ＩＤ "), std::string::npos);
    EXPECT_NE(snaps_[0][23].find("ＩＤ:PXA01234"), std::string::npos) << snaps_[0][23];
    EXPECT_EQ(list_rows(snaps_[1]).size(), 8u);  // header, six messages, the end line
    EXPECT_NE(snaps_[1][0].find(" ﾉｰﾏﾙ "), std::string::npos);
    expect_store_sound();
}

// On an area header the ID is the area's name: usually only the header
// itself has it. A title without an ID is refused.
TEST_F(IdFilterTest, HeadersAndTitlesWithoutId) {
    open_log(kRoom);
    TitleRecord* header = first_of_kind(title_kind::room_header);
    ASSERT_EQ(id_filter(header), 1);
    EXPECT_EQ(shown_texts(), (std::vector<std::string>{text_of(header)}));
    EXPECT_EQ(std::string(filter_id), std::string(title_info(header)->id, strnlen(title_info(header)->id, 8)));

    prepare();
    open_log(kRoom);
    TitleRecord* m = message(2);
    std::memset(title_info(m)->id, 0, 8);
    EXPECT_EQ(id_filter(m), 0);
    EXPECT_NE(message_row().find("IDがないので無効です"), std::string::npos) << message_row();
    EXPECT_EQ(screen_state.screen_mode, 1);
    EXPECT_EQ(shown_texts().size(), 7u);
}

// In the search view the ID narrows the search result.
TEST_F(IdFilterTest, IdInTheSearchView) {
    open_log(forum_start() + msg(1, "PXA01234", "x1", 0, "kiwi") + msg(2, "PXB05678", "x2", 0, "kiwi") +
             msg(3, "PXA01234", "x3", 0, "plum") + msg(4, "PXA01234", "x4", 0, "kiwi"));
    con.key(TermKey::f8);
    con.text("kiwi");
    con.key(TermKey::enter);
    con.idle(1);
    con.key(TermKey::f9);  // on x1
    run_list();
    EXPECT_EQ(shown_subjects(), (std::vector<std::string>{"x1", "x4"}));
    EXPECT_EQ(screen_state.screen_mode, 5);
}

// ｺﾒ+ID keeps every thread the ID wrote in, also when it wrote only one
// comment deep inside it, and the ID's other titles; threads without the
// ID go.
TEST_F(IdFilterTest, TreeWithIdKeepsWholeThreads) {
    open_log(kRoom);
    con.key(TermKey::down);
    con.key(TermKey::f9, kModCtrl | kModShift);  // ｺﾒ+ID on message 1
    snap();
    run_list();
    EXPECT_EQ(screen_state.screen_mode, 3);
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_NE(snaps_[0][0].find("ｺﾒﾝﾄID"), std::string::npos);
    const auto rows = list_rows(snaps_[0]);
    ASSERT_EQ(rows.size(), 5u) << ::testing::PrintToString(rows);
    EXPECT_NE(rows[0].find("a-own"), std::string::npos);
    EXPECT_NE(rows[1].find("b-root"), std::string::npos);
    EXPECT_NE(rows[2].find("c-on-2"), std::string::npos);
    EXPECT_NE(rows[3].find("a-on-3"), std::string::npos);
    EXPECT_EQ(std::string(filter_id), "PXA01234");

    // Refused on the end-of-data record and on separators.
    EXPECT_EQ(id_tree_filter(title_store.last_title), nullptr);
    EXPECT_NE(message_row().find("ここではｺﾒﾝﾄ機能は無効です"), std::string::npos);
}

// 元CMT: from a comment to the message it answers (the view's first title
// included); on a message that is no comment, or whose parent is not in
// the view, the cursor stays.
TEST_F(IdFilterTest, JumpToTheCommentedMessage) {
    open_log(forum_start() + msg(1, "PXA01234", "m1") + msg(2, "PXB05678", "m2", 1) +
             msg(3, "PXB05678", "m3", 2) + msg(4, "PXB05678", "m4", 99));
    std::vector<std::string> at;
    auto note = [&] { con.action([&] { at.push_back(text_of(list_state.current)); }); };
    con.key(TermKey::end);  // m4: its parent is not in the log
    con.text("c");
    note();
    con.key(TermKey::up);  // m3, a comment to m2
    con.text("c");
    note();
    con.text("c");  // m2 -> m1
    note();
    con.text("c");  // m1 is no comment
    note();
    run_list();
    ASSERT_EQ(at.size(), 4u);
    EXPECT_NE(at[0].find("m4"), std::string::npos);
    EXPECT_NE(at[1].find("m2"), std::string::npos);
    EXPECT_NE(at[2].find("m1"), std::string::npos);
    EXPECT_NE(at[3].find("m1"), std::string::npos);

    // In the ID view of PXB the first title is m2: m3 finds it there.
    ASSERT_EQ(id_filter(message(2)), 1);
    EXPECT_EQ(find_commented(message(3)), message(2));
    EXPECT_EQ(message(2)->number, 1);
    EXPECT_EQ(find_commented(message(2)), message(2));  // m1 is not in the view
}

}  // namespace
}  // namespace rova
