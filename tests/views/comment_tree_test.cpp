// The comment tree as a user drives it: threads and their lines, a room
// read out of order and visited twice, mail, the release back to the log
// order with the cursor kept, the start modes, refusals, threads deeper
// than the prefix, and logs whose comment numbers make no sense.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "reader/title_append.h"
#include "views/comment_tree.h"
#include "views_fixture.h"

namespace rova {
namespace {

class CommentTreeTest : public ViewsScreen {
protected:
    void SetUp() override {
        ViewsScreen::SetUp();
        glyphs();
    }
    // Four distinct glyphs: branch, last branch, continuation, too deep.
    static void glyphs() {
        const char* g[4] = {"\x84\xa5", "\x84\xa4", "\x84\xa0", "\x81\x84"};  // ├ └ │ ＞
        for (int k = 0; k < 4; ++k) std::strcpy(settings.tree_chars[k], g[k]);
    }
    static uint16_t depth_of(TitleRecord* r) { return title_info(r)->depth; }
    static uint16_t room_of(TitleRecord* r) { return title_info(r)->room; }
    static std::vector<std::string> store_texts() {
        std::vector<std::string> v;
        for (TitleRecord* r : store_records())
            if (r->kind != title_kind::end_of_data) v.push_back(text_of(r));
        return v;
    }
    // Message numbers (0 for other records, -1 for separators) in store order.
    static std::vector<int> store_numbers() {
        std::vector<int> v;
        for (TitleRecord* r : store_records()) {
            if (r->kind == title_kind::end_of_data) break;
            v.push_back(r->kind == title_kind::separator ? -1 : static_cast<int>(title_info(r)->msg_no));
        }
        return v;
    }
};

const std::string kW = " Writer          　";  // what the tree line shows after the number

// 10, 11 on 10, 12 on 10, 13 on 11, and 15 on 5, which is not in the log.
const Lines kThread = forum_start() + msg(10, "PXA01234", "s10") + msg(11, "PXB05678", "s11", 10) +
                      msg(12, "PXC00001", "s12", 10) + msg(13, "PXA01234", "s13", 11) +
                      msg(15, "PXD00002", "s15", 5);

TEST_F(CommentTreeTest, ThreadsAreDrawnAndTheReleaseKeepsTheCursor) {
    open_log(kThread);
    std::vector<std::string> original;
    con.action([&] { original = store_texts(); });
    con.key(TermKey::f10);  // ｺﾒﾝﾄ
    snap();
    for (int i = 0; i < 3; ++i) con.key(TermKey::down);  // onto 13
    snap();
    std::string cursor_line;
    con.action([&] { cursor_line = con.row_text(cursor_row()); });
    con.key(TermKey::esc);  // ﾉｰﾏﾙ
    snap();
    std::vector<std::string> restored;
    con.action([&] { restored = store_texts(); });
    run_list();

    ASSERT_EQ(snaps_.size(), 3u);
    EXPECT_NE(snaps_[0][0].find(" ｺﾒﾝﾄ "), std::string::npos);
    EXPECT_EQ(list_rows(snaps_[0]), (std::vector<std::string>{
                                        " - MES(03):雑談",
                                        " ├010" + kW + "s10",
                                        " │├011" + kW + "s11",
                                        " ││└013" + kW + "s13",
                                        " │└012" + kW + "s12",
                                        " └015" + kW + "s15",  // its parent is not in the log: a root
                                        " 　　　　　　　　　　<<　データの終わり　>>",
                                    }));
    EXPECT_NE(snaps_[1][23].find("011へのコメント コメント数：0"), std::string::npos) << snaps_[1][23];
    EXPECT_EQ(cursor_line.rfind(" ││└013", 0), 0u) << cursor_line;

    // Back in log order with the title lines the reader made, the separator
    // at the gap from 13 to 15 again, and the cursor still on 13.
    EXPECT_NE(snaps_[2][0].find(" ﾉｰﾏﾙ "), std::string::npos);
    const auto rows = list_rows(snaps_[2]);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[4], " " + original[4]);
    EXPECT_EQ(rows[5], " 　－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－　");
    EXPECT_EQ(store_numbers(), (std::vector<int>{0, 10, 11, 12, 13, -1, 15}));
    EXPECT_EQ(text_of(list_state.current), original[4]);
    EXPECT_EQ(restored, original);
    expect_store_sound();
}

TEST_F(CommentTreeTest, DepthsAndCommentCounts) {
    open_log(kThread);
    ASSERT_NE(tree_toggle(message(10), 1), nullptr);
    const struct {
        uint32_t no;
        uint16_t depth, room;
    } want[] = {{10, 0, 2}, {11, 1, 1}, {12, 1, 0}, {13, 2, 0}, {15, 0, 0}};
    for (const auto& w : want) {
        EXPECT_EQ(depth_of(message(w.no)), w.depth) << w.no;
        EXPECT_EQ(room_of(message(w.no)), w.room) << w.no;
    }
    // The tree survives a look at a title and back.
    con.key(TermKey::enter);
    con.key(TermKey::esc);
    run_list();
    EXPECT_EQ(screen_state.screen_mode, 2);
    EXPECT_EQ(depth_of(message(13)), 2);
}

// A room read backwards, left for another room and visited again, with one
// message read twice: one group, sorted, under the first header; the
// second visit's header and the second copy are designated for deletion.
TEST_F(CommentTreeTest, RoomsVisitedTwiceAndReadOutOfOrder) {
    open_log(forum_start() + msg(13, "PXA01234", "s13", 11) + msg(12, "PXA01234", "s12", 10) +
             Lines{"FORUM>MES 05", "- MES(05):質問"} + msg(1, "PXB05678", "q1", 0, "b", "05") +
             Lines{"FORUM>MES 03", "- MES(03):雑談の部屋"} + msg(10, "PXA01234", "s10") +
             msg(11, "PXA01234", "s11", 10) + msg(12, "PXA01234", "s12 again", 10));
    TitleRecord* first_room = first_of_kind(title_kind::room_header);
    TitleRecord* again = nullptr;
    for (TitleRecord* r : store_records())
        if (r->kind == title_kind::room_header && r != first_room && text_of(r).find("03") != std::string::npos) again = r;
    ASSERT_NE(again, nullptr);
    TitleRecord* copy = nullptr;
    for (TitleRecord* r : store_records())
        if (text_of(r).find("s12 again") != std::string::npos) copy = r;

    ASSERT_NE(tree_toggle(message(13), 1), nullptr);
    const std::vector<int> tree = store_numbers();
    // Room 03: 10, 11, 13 (on 11), 12 (on 10), then the copy of 12; the
    // headers of room 05 and of the second visit follow.
    EXPECT_EQ(tree, (std::vector<int>{0, 10, 11, 13, 12, 12, 0, 1, 0})) << ::testing::PrintToString(store_texts());
    EXPECT_TRUE(again->flags & title_flag::delete_mark);
    EXPECT_TRUE(copy->flags & title_flag::delete_mark);
    EXPECT_FALSE(first_room->flags & title_flag::delete_mark);
    EXPECT_EQ(title_store.deleted_count, 2);
    EXPECT_EQ(copy->group, first_room);
    EXPECT_EQ(room_of(copy), 0);

    tree_release();
    // Under the first header in number order, the copy after a separator.
    EXPECT_EQ(store_numbers(), (std::vector<int>{0, 10, 11, 12, 13, -1, 12, 0, 1, 0}));
    expect_store_sound();

    // Without the sorting bit the room keeps the order it was read in and
    // nothing is designated.
    prepare();
    settings.auto_delete_flags = 0;
    open_log(forum_start() + msg(13, "PXA01234", "s13") + msg(12, "PXA01234", "s12") +
             Lines{"FORUM>MES 05", "- MES(05):質問"} + msg(1, "PXB05678", "q1", 0, "b", "05") +
             Lines{"FORUM>MES 03", "- MES(03):雑談"} + msg(10, "PXA01234", "s10"));
    ASSERT_NE(tree_toggle(message(13), 1), nullptr);
    EXPECT_EQ(store_numbers(), (std::vector<int>{0, 13, 12, 10, 0, 1, 0}));
    EXPECT_EQ(title_store.deleted_count, 0);
}

std::string mail_log() {
    std::ifstream in(std::string(ROVA_FIXTURES) + "/pages/mail.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string crlf;
    for (char c : ss.str()) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return utf8_to_sjis(crlf);
}

// Mail: the mailbox is one group, no threads; with bit 1 of 自動削 the mails
// go newest first and a mail met twice is designated for deletion.
TEST_F(CommentTreeTest, MailGroups) {
    struct Case {
        int16_t flags;
        std::vector<int> order;  // message numbers after the header (0: the absence notices)
        int32_t deleted;
    } cases[] = {
        {1, {1, 2, 3, 4, 5, 6, 7, 1, 0, 0}, 0},
        {3, {7, 6, 5, 4, 3, 2, 1, 0, 0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        prepare();
        settings.auto_delete_flags = c.flags;
        open_bytes(mail_log());
        ASSERT_EQ(first_of_kind(title_kind::mail_header)->kind, title_kind::mail_header);
        ASSERT_NE(tree_toggle(message(1, title_kind::mail), 1), nullptr);
        std::vector<int> order = store_numbers();
        order.erase(order.begin());  // the header
        EXPECT_EQ(order, c.order);
        EXPECT_EQ(title_store.deleted_count, c.deleted);
        for (TitleRecord* r : store_records()) EXPECT_EQ(r->number != 0, true) << text_of(r);
        // The release leaves the mailbox as the tree made it.
        tree_release();
        order = store_numbers();
        order.erase(order.begin());
        EXPECT_EQ(order, c.order);
        expect_store_sound();
    }
}

// A chain of 35 comments: from depth 30 on the last prefix cell carries the
// too-deep glyph and the lines are indented no further.
TEST_F(CommentTreeTest, ThreadsDeeperThanThePrefix) {
    Lines log = forum_start() + msg(1, "PXA01234", "root");
    for (int n = 2; n <= 35; ++n) log = log + msg(n, "PXA01234", "c", n - 1);
    open_log(log);
    ASSERT_NE(tree_toggle(message(1), 1), nullptr);
    const std::string blank = "\x81\x40", last = "\x84\xa4", deep = "\x81\x84";
    auto prefix_of = [](uint32_t no) { return std::string(title_info(message(no))->text).substr(0, 60); };
    std::string cells;
    for (int d = 0; d < 29; ++d) cells += blank;
    EXPECT_EQ(prefix_of(30), cells + last);  // depth 29: the last cell
    EXPECT_EQ(prefix_of(31), cells + deep);  // depth 30: too deep
    EXPECT_EQ(prefix_of(35), cells + deep);  // depth 34: no further
    EXPECT_EQ(std::string(title_info(message(35))->text).substr(60, 3), "035");
    EXPECT_EQ(depth_of(message(35)), 34);
    tree_release();
    EXPECT_EQ(text_of(message(35)).substr(0, 7), "035/035");
}

// Start modes 4 and 5 show the tree at once; 6 and 7 show every title in
// tree order, the library entries too.
TEST_F(CommentTreeTest, StartModes) {
    const Lines log = forum_start() + msg(11, "PXA01234", "s11", 10) + msg(10, "PXA01234", "s10") +
                      Lines{"FORUM>LIB 2", "- FMYS  LIB(02):ゲーム", "   1  PXA01234     2048Bytes  TOOL.LZH"};
    struct Case {
        int16_t start_mode;
        bool library_shown;
    } cases[] = {{4, false}, {6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start_mode);
        prepare();
        settings.start_mode = c.start_mode;
        open_log(log);
        snap();
        run_list();
        ASSERT_FALSE(snaps_.empty());
        const auto& s = snaps_.back();
        EXPECT_NE(s[0].find(" ｺﾒﾝﾄ "), std::string::npos);
        EXPECT_EQ(s[3], " └010" + kW + "s10");
        EXPECT_EQ(s[4], " 　└011" + kW + "s11");
        bool library = false;
        for (const auto& r : list_rows(s)) library = library || r.find("TOOL.LZH") != std::string::npos;
        EXPECT_EQ(library, c.library_shown);
        snaps_.clear();
    }
}

// From the content view the tree is refused outside rooms, HP rooms and
// mailboxes; a log without any area has nothing to show.
TEST_F(CommentTreeTest, RefusedAndEmpty) {
    open_log(forum_start() + msg(10, "PXA01234", "s10") +
             Lines{"FORUM>LIB 2", "- FMYS  LIB(02):ゲーム", "   1  PXA01234     2048Bytes  TOOL.LZH"});
    con.key(TermKey::end);  // the library entry
    con.key(TermKey::enter);
    con.key(TermKey::f10);
    snap();
    con.key(TermKey::esc);
    run_list();
    ASSERT_EQ(snaps_.size(), 1u);
    EXPECT_NE(snaps_[0][23].find("ここではｺﾒﾝﾄ機能は無効です"), std::string::npos) << snaps_[0][23];
    EXPECT_EQ(screen_state.screen_mode, 1);
    // On a meeting-room message it is built.
    con.key(TermKey::home);
    con.key(TermKey::down);
    con.key(TermKey::enter);
    con.key(TermKey::f10);
    con.key(TermKey::esc);
    run_list();
    EXPECT_EQ(screen_state.screen_mode, 2);

    // Titles without any area header (as a pattern-defined format may make).
    prepare();
    open_bytes("one\r\ntwo\r\n", false);
    for (const char* t : {"one", "two"}) {
        ASSERT_EQ(title_append_item(title_kind::news_entry, t), 0);
        reader.cur_start += 5;
    }
    ASSERT_EQ(title_append_header(title_kind::end_of_data, "END"), 0);
    reader.reader_state = kReaderFinished;
    TitleRecord* first = title_store.first_title;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(tree_toggle(first, 1), nullptr);
    EXPECT_NE(message_row().find("ｺﾒﾝﾄ機能の対象となるﾃﾞｰﾀがありません"), std::string::npos) << message_row();
    EXPECT_EQ(screen_state.screen_mode, 1);
    expect_store_sound();
}

// Comment numbers that point at the message itself, at each other, at
// nothing, or anywhere at random; repeated numbers; messages read in any
// order; in each title layout and with EMS: building and releasing never
// loses a title, never loops, and gives every title its line back.
TEST_F(CommentTreeTest, BrokenReferencesNeverHurt) {
    struct Layout {
        const char* name;
        int16_t compact;
        int16_t ems;
    } layouts[] = {{"normal", 0, 0}, {"compact", 1, 0}, {"ems", 0, 999}};
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        settings.compact_titles = l.compact;
        settings.use_ems = l.ems;
        prepare();
        std::mt19937 rng(11);
        Lines log = forum_start() + msg(7, "PXA01234", "self", 7) + msg(8, "PXA01234", "cycle a", 9) +
                    msg(9, "PXA01234", "cycle b", 8) + msg(20, "PXA01234", "missing", 999);
        for (int i = 0; i < 150; ++i) {
            const int no = 1 + static_cast<int>(rng() % 120);
            const int ref = rng() % 4 ? static_cast<int>(rng() % 130) : no;
            log = log + msg(no, i % 2 ? "PXA01234" : "PXB05678", "r" + std::to_string(i), ref);
        }
        open_log(log);
        const auto original = store_texts();
        const std::size_t records = store_records().size();
        for (int round = 0; round < 3; ++round) {
            ASSERT_NE(tree_toggle(title_store.first_title, 1), nullptr);
            expect_store_sound();
            tree_release();
            expect_store_sound();
        }
        // Only separators were added; every title has its own line again.
        std::vector<std::string> titles;
        std::size_t separators = 0;
        for (TitleRecord* r : store_records()) {
            if (r->kind == title_kind::separator) {
                ++separators;
            } else if (r->kind != title_kind::end_of_data) {
                titles.push_back(text_of(r));
            }
        }
        EXPECT_EQ(titles.size() + separators + 1, store_records().size());
        std::vector<std::string> a = original, b = titles;
        a.erase(std::remove_if(a.begin(), a.end(), [](const std::string& t) { return t.find("－－－") != std::string::npos; }), a.end());
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
        EXPECT_GE(store_records().size() + 200, records);
    }
}

}  // namespace
}  // namespace rova
