// The content view as a user meets it: opening a title, paging, row 2, the
// read marking, the moves that leave the view, and bad input on the page.
#include "screen/content_view.h"

#include <random>

#include "content_view_fixture.h"
#include "screen/marks.h"
#include "screen/title_list.h"

namespace rova {
namespace {

constexpr uint8_t kCtrlShift = kModCtrl | kModShift;

class ContentViewTest : public ViewScreen {
protected:
    // A forum with one header and the given messages (title, body).
    void forum(const std::vector<std::pair<std::string, std::string>>& messages) {
        std::vector<ViewItem> items = {{title_kind::forum_header, "FORUM HEAD", "forum welcome\n"}};
        for (const auto& [t, b] : messages) items.push_back({title_kind::forum_message, t, b});
        load(items);
    }
};

TEST_F(ContentViewTest, TitleOfExactlyOnePage) {
    forum({{"one", lines("a", page())}, {"two", lines("b", 3)}});
    // ↓ has nowhere to go; → leaves for the next title.
    con.key(TermKey::down);
    con.action([&] {
        EXPECT_EQ(row(3), "a-1");
        EXPECT_EQ(row(screen_state.screen_lines - 2), "a-" + std::to_string(page()));
        EXPECT_EQ(line_counter(), " 21/ 21");
    });
    con.key(TermKey::right);
    EXPECT_EQ(content_view_run(rec(2)), kViewNext);

    // At the last title with boundary notices on, → says so and stays.
    settings.head_flag = 1;
    con.key(TermKey::right);
    con.action([&] { EXPECT_EQ(message_row().substr(0, 12), "最終です"); });
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(3)), kViewBack);
}

TEST_F(ContentViewTest, TitleOfOnePageAndOneLine) {
    forum({{"long", lines("a", page() + 1)}});
    con.key(TermKey::right);
    con.action([&] {
        const auto rows = body_rows();
        EXPECT_EQ(rows[0], "a-22");  // line P+1 alone at the top
        for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], "") << i;
        EXPECT_EQ(line_counter(), " 22/ 22");
    });
    con.key(TermKey::left);
    con.action([&] {
        EXPECT_EQ(row(3), "a-1");
        EXPECT_EQ(line_counter(), " 21/ 22");
    });
    con.key(TermKey::left);  // at line 1: back to the previous title
    EXPECT_EQ(content_view_run(rec(2)), kViewPrevious);
}

// ↓ onto the last page draws the line that comes up at the bottom.
TEST_F(ContentViewTest, DownToTheLastLineDrawsItAtTheBottom) {
    forum({{"long", lines("a", page() + 1)}});
    con.key(TermKey::down);
    con.action([&] {
        EXPECT_EQ(row(3), "a-2");
        EXPECT_EQ(row(screen_state.screen_lines - 2), "a-" + std::to_string(page() + 1));
        EXPECT_EQ(line_counter(), " 22/ 22");
    });
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(2)), kViewBack);
}

// +50 sends the list to the title 49 shown records on, as in the list.
TEST_F(ContentViewTest, PlusFiftyGoesFortyNineTitlesOn) {
    std::vector<std::pair<std::string, std::string>> messages;
    for (int i = 1; i <= 60; ++i) messages.push_back({"m" + std::to_string(i), lines("b", 1)});
    forum(messages);
    con.key(TermKey::f4, kCtrlShift);  // +50
    EXPECT_EQ(content_view_run(rec(2)), kViewJumpForward);
    for (int n = 1; n <= 61; ++n) EXPECT_EQ((rec(n)->flags & title_flag::jump_target) != 0, n == 51) << n;
}

// ↑選 selects every title up to this one, but a room header at the top of
// the log is left unselected.
TEST_F(ContentViewTest, SelectUpToLeavesTheRoomHeaderAtTheTopOut) {
    load({{title_kind::room_header, "ROOM", "room\n"},
          {title_kind::forum_message, "m1", "a\n"},
          {title_kind::forum_message, "m2", "b\n"}});
    settings.key_command_map['U'] = 0x03;  // ↑選
    con.text("U");
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(3)), kViewBack);
    EXPECT_FALSE(rec(1)->flags & title_flag::selected);
    EXPECT_TRUE(rec(2)->flags & title_flag::selected);
    EXPECT_TRUE(rec(3)->flags & title_flag::selected);
    EXPECT_EQ(title_store.selected_count, 2);
}

TEST_F(ContentViewTest, HalfPagesAndLineMoves) {
    settings.page_scroll_mode = 1;
    forum({{"long", lines("a", 50)}});
    con.key(TermKey::right);  // half a page of 21: 10 lines on
    con.action([&] { EXPECT_EQ(row(3), "a-11"); });
    con.key(TermKey::down);
    con.action([&] {
        EXPECT_EQ(row(3), "a-12");
        EXPECT_EQ(row(screen_state.screen_lines - 2), "a-32");
        EXPECT_EQ(line_counter(), " 32/ 50");
    });
    con.key(TermKey::up);
    con.key(TermKey::up);
    con.action([&] {
        EXPECT_EQ(row(3), "a-10");
        EXPECT_EQ(row(screen_state.screen_lines - 2), "a-30");
    });
    con.key(TermKey::end);  // ﾗｽﾄ
    con.action([&] {
        EXPECT_EQ(row(3), "a-30");
        EXPECT_EQ(row(screen_state.screen_lines - 2), "a-50");
    });
    con.key(TermKey::home);  // ﾄｯﾌﾟ
    con.action([&] { EXPECT_EQ(row(3), "a-1"); });
    con.key(TermKey::enter);
    EXPECT_EQ(content_view_run(rec(2)), kViewBack);
}

TEST_F(ContentViewTest, LastOnAShortTitleDoesNothing) {
    forum({{"short", lines("a", 3)}});
    std::string before;
    con.action([&] { before = con.screen_text(); });
    con.key(TermKey::end);
    con.action([&] { EXPECT_EQ(con.screen_text(), before); });
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(2)), kViewBack);
}

TEST_F(ContentViewTest, ReadMarkingAndRowTwo) {
    forum({{"long title", lines("a", 30)}, {"short", lines("b", 2)}});
    TitleRecord* long_title = rec(2);
    con.action([&] {
        EXPECT_FALSE(long_title->flags & title_flag::read);
        EXPECT_EQ(row(2).substr(0, 12), "- FORUM HEAD");  // the group header on the first page
    });
    con.key(TermKey::right);
    con.action([&] {
        EXPECT_TRUE(long_title->flags & title_flag::read);  // its last line was shown
        EXPECT_EQ(row(2), "-long title");                  // the title itself, read
        EXPECT_EQ(con.attr_at(1, 2), settings.color_table[29]);
    });
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(long_title), kViewBack);
    EXPECT_EQ(log_files.file_changed[1] & 1, 1);
}

TEST_F(ContentViewTest, SelectionShowsOnRowTwo) {
    forum({{"long title", lines("a", 30)}});
    con.key(TermKey::right);
    con.text(" ");  // 選択
    con.action([&] {
        EXPECT_EQ(row(2), "+long title");
        EXPECT_EQ(con.attr_at(1, 2), settings.color_table[21]);
        EXPECT_EQ(title_store.selected_count, 1);
    });
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(2)), kViewBack);
}

TEST_F(ContentViewTest, HeadersAndUntrackedTitlesStayUnread) {
    forum({{"one", lines("a", 2)}});
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(1)), kViewBack);  // the forum header, all shown
    EXPECT_FALSE(rec(1)->flags & title_flag::read);

    settings.read_tracking_mode = 0;
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(2)), kViewBack);
    EXPECT_FALSE(rec(2)->flags & title_flag::read);
    EXPECT_EQ(log_files.file_changed[1], 0);
}

TEST_F(ContentViewTest, MemoryRunsOutWhileLoading) {
    forum({{"long", lines("a", 30)}});
    heap_set_limit(heap_in_use() + 3 * 5);  // three lines of "a-n\n" and their zeros
    con.action([&] {
        EXPECT_EQ(message_row().substr(0, 24), "メモリ獲得に失敗");
        EXPECT_EQ(row(3), "a-1");
        EXPECT_EQ(row(5), "a-3");
        EXPECT_EQ(row(6), "");
    });
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(2)), kViewBack);
    heap_set_limit(0);
    EXPECT_EQ(content_lines[0], nullptr);  // the page buffer is given back
}

TEST_F(ContentViewTest, TitleWithoutContentDoesNotOpen) {
    load({{title_kind::forum_header, "HEAD", ""}, {title_kind::forum_message, "empty", ""},
          {title_kind::forum_message, "full", "x\n"}});
    EXPECT_EQ(content_view_run(rec(2)), kViewBack);  // no key is read
    EXPECT_TRUE(con.script_done());
}

TEST_F(ContentViewTest, UnreadAndJumpMoves) {
    forum({{"m1", lines("a", 2)}, {"m2", lines("b", 2)}, {"m3", lines("c", 2)}});
    rec(3)->flags |= title_flag::read;
    // 未→ skips the read m2; the list is sent to m3 with the jump target.
    con.key(TermKey::f3, kCtrlShift);
    EXPECT_EQ(content_view_run(rec(2)), kViewJumpForward);
    EXPECT_TRUE(rec(4)->flags & title_flag::jump_target);
    rec(4)->flags &= static_cast<uint16_t>(~title_flag::jump_target);

    // m1 was read by viewing it: 未← from m3 finds nothing and stays.
    EXPECT_TRUE(rec(2)->flags & title_flag::read);
    con.key(TermKey::f2, kCtrlShift);
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(4)), kViewBack);
    rec(3)->flags &= static_cast<uint16_t>(~title_flag::read);
    con.key(TermKey::f2, kCtrlShift);
    EXPECT_EQ(content_view_run(rec(4)), kViewJumpBackward);
    EXPECT_TRUE(rec(3)->flags & title_flag::jump_target);
    rec(3)->flags &= static_cast<uint16_t>(~title_flag::jump_target);

    // 親← finds the forum header; +50 beyond the end stops at the last title.
    settings.key_command_map['p'] = 0x01;
    con.text("p");
    EXPECT_EQ(content_view_run(rec(4)), kViewJumpBackward);
    EXPECT_TRUE(rec(1)->flags & title_flag::jump_target);
    rec(1)->flags &= static_cast<uint16_t>(~title_flag::jump_target);
    con.key(TermKey::f4, kCtrlShift);
    EXPECT_EQ(content_view_run(rec(2)), kViewJumpForward);
    EXPECT_TRUE(rec(4)->flags & title_flag::jump_target);

    // 前項 / 次項 leave without a target.
    con.key(TermKey::page_down);
    EXPECT_EQ(content_view_run(rec(3)), kViewNext);
    con.key(TermKey::page_up);
    EXPECT_EQ(content_view_run(rec(3)), kViewPrevious);
}

TEST_F(ContentViewTest, JumpModeChangesInPlace) {
    forum({{"m1", lines("a", 2)}, {"m2", lines("b", 2)}});
    std::string before;
    con.action([&] { before = row(3) + row(4) + row(2); });
    con.key(TermKey::f7, kCtrlShift);  // JUMP@
    con.action([&] {
        EXPECT_EQ(screen_state.jump_mode, 1);
        EXPECT_EQ(row(3) + row(4) + row(2), before);  // the page is not drawn again
        EXPECT_EQ(message_row().substr(0, 1), "-");   // the status line shows the mode
    });
    con.key(TermKey::f7, kCtrlShift);
    con.key(TermKey::f7, kCtrlShift);
    con.action([&] { EXPECT_EQ(screen_state.jump_mode, 0); });
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(2)), kViewBack);
}

TEST_F(ContentViewTest, JumpModeDecidesWhereNextItemGoes) {
    load({{title_kind::forum_header, "H1", "h1 text\n"},
          {title_kind::forum_message, "m1", "m1 text\n"},
          {title_kind::forum_header, "H2", "h2 text\n"},
          {title_kind::forum_message, "m2", "m2 text\n"}});
    settings.confirm_quit = 0;
    // From the list: m1, then 次項 in jump mode 0 reaches the header H2.
    con.key(TermKey::down);
    con.key(TermKey::enter);
    con.action([&] { EXPECT_EQ(row(3), "m1 text"); });
    con.key(TermKey::page_down);
    con.action([&] { EXPECT_EQ(row(3), "h2 text"); });
    con.key(TermKey::esc);
    // Back on m1, JUMP@ in the view, and 次項 passes over the header.
    con.key(TermKey::up);
    con.key(TermKey::enter);
    con.action([&] { EXPECT_EQ(row(3), "m1 text"); });
    con.key(TermKey::f7, kCtrlShift);
    con.key(TermKey::page_down);
    con.action([&] {
        EXPECT_EQ(row(3), "m2 text");
        EXPECT_EQ(screen_state.jump_mode, 1);
    });
    con.key(TermKey::esc);
    con.key(TermKey::f1);
    EXPECT_EQ(title_list_run(0), kListQuit);
}

TEST(UnreadTarget, Rules) {
    // The rules on records alone, without a screen.
    reset_state<Layer::screen>();
    settings.use_ems = 0;
    ASSERT_EQ(title_memory_setup(), 0);
    auto make = [](uint16_t kind, uint32_t start, uint32_t end, uint16_t flags) {
        TitleRecord* r = title_alloc(0);
        r->kind = kind;
        r->flags = flags;
        title_info(r)->start_pos = start;
        title_info(r)->end_pos = end;
        return r;
    };
    TitleRecord* item = make(title_kind::forum_message, 0, 10, 0);
    TitleRecord* read = make(title_kind::forum_message, 0, 10, title_flag::read);
    TitleRecord* head = make(title_kind::forum_header, 0, 10, 0);
    TitleRecord* sep = make(title_kind::separator, 0, 10, 0);
    TitleRecord* empty = make(title_kind::forum_message, 10, 10, 0);
    TitleRecord* end = make(title_kind::end_of_data, 10, 10, 0);
    struct Row {
        TitleRecord* rec;
        int tracking;
        bool j0, j1, j2;
    };
    const Row rows[] = {
        {item, 1, true, true, true},     {read, 1, true, true, false},  {read, 0, true, true, true},
        {head, 1, true, false, false},   {sep, 1, false, false, false}, {empty, 1, false, false, false},
        {end, 1, true, true, true},
    };
    for (const Row& r : rows) {
        settings.read_tracking_mode = static_cast<uint8_t>(r.tracking);
        EXPECT_EQ(is_unread_target(r.rec, 0), r.j0) << r.rec->kind;
        EXPECT_EQ(is_unread_target(r.rec, 1), r.j1) << r.rec->kind;
        EXPECT_EQ(is_unread_target(r.rec, 2), r.j2) << r.rec->kind;
    }
    reset_state<Layer::screen>();
}

TEST_F(ContentViewTest, CommandsThatAreNotThereSaySo) {
    forum({{"m1", lines("a", 2)}});
    con.text("q");  // a key without a command
    con.action([&] { EXPECT_EQ(message_row().substr(0, 27), "無効なｷｰ入力です"); });
    con.action([] { con_clear_message_line(); });
    con.key(TermKey::f8, kCtrlShift);  // TYPE: the title list's only
    con.action([&] { EXPECT_EQ(message_row().substr(0, 27), "無効なｷｰ入力です"); });
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(2)), kViewBack);
}

TEST_F(ContentViewTest, SearchHighlightsLines) {
    forum({{"m1", lines("a", 5)}});
    static int calls;
    calls = 0;
    list_actions.search_filter = [](int in_view) {
        ++calls;
        EXPECT_EQ(in_view, 1);
        highlight_flags[1] = 1;
        return 1;
    };
    con.action([&] { EXPECT_EQ(con.attr_at(1, 4), settings.color_table[12]); });
    con.key(TermKey::f8);  // 検索
    con.action([&] {
        EXPECT_EQ(con.attr_at(1, 4), settings.color_table[36]);
        EXPECT_EQ(con.attr_at(1, 3), settings.color_table[12]);
    });
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(2)), kViewBack);
    EXPECT_EQ(calls, 1);
}

TEST_F(ContentViewTest, ResizeRedrawsThePage) {
    forum({{"m1", lines("a", 30)}});
    con.resize(16);
    con.action([&] {
        EXPECT_EQ(screen_state.screen_lines, 15);
        EXPECT_EQ(row(3), "a-1");
        EXPECT_EQ(row(13), "a-11");
        EXPECT_EQ(line_counter(), " 11/ 30");
    });
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(2)), kViewBack);
}

TEST_F(ContentViewTest, RandomBytesPageSafely) {
    std::mt19937 rng(77);
    const uint8_t special[] = {0x00, 0x08, 0x08, 0x09, 0x0A, 0x0A, 0x0D, ' ', 0x81, 0x82, 0x9F, 0xE0, 0xFC, 0x1B, 0x7F};
    std::string body;
    for (int i = 0; i < 6000; ++i) {
        const unsigned r = rng() % 3;
        body += static_cast<char>(r == 0 ? special[rng() % sizeof special] : r == 1 ? rng() % 256 : 'a' + rng() % 26);
    }
    body += "\n";
    load({{title_kind::forum_header, "HEAD", "x\n"}, {title_kind::forum_message, "noise", body}});
    auto frame_intact = [&] {
        EXPECT_NE(row(1).find("ＲＯＶＡ"), std::string::npos);
        EXPECT_NE(line_counter(), "");
    };
    for (int i = 0; i < 8; ++i) {
        con.key(TermKey::right);
        con.action(frame_intact);
        con.key(TermKey::down);
        con.action(frame_intact);
    }
    con.key(TermKey::end);
    con.action(frame_intact);
    con.key(TermKey::esc);
    EXPECT_EQ(content_view_run(rec(2)), kViewBack);
}

}  // namespace
}  // namespace rova
