// The help pages: rows, key names from the key map in force, configured
// labels and user command names, and paging with SPACE, TAB and ESC.
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/key_assign.h"
#include "reader/read_driver.h"
#include "screen/frame.h"
#include "screen/headless_fixture.h"
#include "screen/help.h"
#include "screen/keyboard.h"
#include "screen/labels.h"
#include "screen/navigation.h"
#include "temp_dir.h"

namespace rova {
namespace {

class HelpTest : public HeadlessScreen {
protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        frame_install();
    }
    static std::string text(int in_view, int e) { return sjis_to_utf8(help_row_text(in_view, e)); }
    // The row of `command` (the first one) on a screen.
    static int row_of(int in_view, uint8_t command) {
        for (int e = 0; e < help_row_count(in_view); ++e)
            if (help_row_command(in_view, e) == command) return e;
        return -1;
    }
};

TEST_F(HelpTest, RowsOfTheListAndTheView) {
    ASSERT_EQ(help_row_count(0), 69);
    ASSERT_EQ(help_row_count(1), 63);
    EXPECT_EQ(text(0, 0), " ↑      …行ｽｸﾛｰﾙ(前行)");
    EXPECT_EQ(text(0, 5), " リターン…内容を表示");
    EXPECT_EQ(text(1, 5), " リターン…ﾀｲﾄﾙ一覧表示に戻る");
    EXPECT_EQ(text(0, 7), "［ 終了］…ROVAを終了");
    EXPECT_EQ(text(0, 10), "［ﾍﾙﾌﾟ ］ …ヘルプ呼び出し");
    EXPECT_EQ(text(0, 16), "［ ｺﾒﾝﾄ］…会議室等のｺﾒﾝﾄﾂﾘｰ絞り込み");
    EXPECT_EQ(text(0, 17), "［ ﾉｰﾏﾙ］…検索/ｺﾒﾝﾄ/ID/ｺﾒﾝﾄ+IDからﾉｰﾏﾙへ");
    EXPECT_EQ(text(0, row_of(0, 0xA2)), "［<ﾌｧｲﾙ］…前のﾛｸﾞﾌｧｲﾙに移動");
    EXPECT_EQ(text(1, row_of(1, 0xA2)), "［ 前項］…前の内容に移動");
    EXPECT_EQ(text(0, row_of(0, 0x21)), "［xxxxx］…利用者ｺﾏﾝﾄﾞ1の呼び出し");
    EXPECT_EQ(text(0, 68), "［無CMT］…ｺﾒﾝﾄの無い発言を選択する");
    // The view leaves out the list-only commands, and only those.
    for (uint8_t c : {0xA4, 0xC1, 0xC6, 0xC7, 0xF5, 0xFC}) {
        EXPECT_GE(row_of(0, c), 0) << int(c);
        EXPECT_EQ(row_of(1, c), -1) << int(c);
    }
}

TEST_F(HelpTest, KeyNamesFollowTheKeyMapInKeyCodeOrder) {
    struct Case {
        uint8_t command;
        std::vector<uint8_t> keys;  // bound in addition to the default map
        const char* names;
    } cases[] = {
        {0x88, {'S'}, "S,PF8"},          // S (53h) before PF8 (88h)
        {0x0D, {}, "ﾘﾀｰﾝ,実行"},
        {0x82, {}, "PF2,HOME,S+↑"},
        // At most 32 bytes: the first name that does not fit ends the list.
        {0x86, {0x81, 0x82, 0x83, 0x84, 0x85, 0x87, 0x88, 0x89, 0x8A}, "PF1,PF2,PF3,PF4,PF5,PF6,PF7,PF8"},
        {0x06, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        key_map_set_defaults(settings.key_command_map);
        for (uint8_t k : c.keys) settings.key_command_map[k] = c.command;
        EXPECT_EQ(sjis_to_utf8(help_key_names(c.command)), c.names);
    }
}

// samples/keys-pager.cfg pasted into a ROVA.CFG: the pager keys are bound,
// every built-in key keeps its command (Space aside, which pages now), and
// the help pages list the new keys.
TEST_F(HelpTest, ThePagerKeyBlockAddsItsKeysToTheBuiltInOnes) {
    std::ifstream in(std::string(ROVA_FIXTURES) + "/../../samples/keys-pager.cfg", std::ios::binary);
    ASSERT_TRUE(in) << "samples/keys-pager.cfg";
    std::stringstream block;
    block << in.rdbuf();
    TempDir tmp;
    const std::string path = tmp.path() + "/ROVA.CFG";
    std::ofstream(path, std::ios::binary) << "V1.80\n" << block.str();
    char config_path[256];
    std::snprintf(config_path, sizeof config_path, "%s", path.c_str());
    ASSERT_EQ(load_config(config_path, sizeof config_path), kConfigRead);

    const struct {
        char key;
        uint8_t command;
    } pager[] = {{'q', 0x81}, {'?', 0x84}, {'/', 0x88}, {'n', 0xC4}, {'N', 0xC3}, {' ', 0x93},
                 {'b', 0x92}, {'j', 0x91}, {'k', 0x90}, {'s', 0xFF}};
    for (const auto& p : pager) EXPECT_EQ(lookup_command(static_cast<uint8_t>(p.key)), p.command) << p.key;
    std::array<uint8_t, 256> builtin{};
    key_map_set_defaults(builtin);
    for (int k = 0; k < 256; ++k) {
        // BS and TAB have no position in the block; Space is the pager's.
        if (k == 0x08 || k == 0x09 || k == ' ') continue;
        if (builtin[k]) {
            EXPECT_EQ(lookup_command(static_cast<uint8_t>(k)), builtin[k]) << "key " << k;
        }
    }
    EXPECT_EQ(sjis_to_utf8(help_key_names(0x81)), "q,PF1");  // in key code order
    EXPECT_EQ(sjis_to_utf8(help_key_names(0x93)), "空白,→");
    EXPECT_EQ(sjis_to_utf8(help_key_names(0xFF)), "s");
    EXPECT_NE(text(0, row_of(0, 0x84)).find("ヘルプ"), std::string::npos);
}

TEST_F(HelpTest, ConfiguredLabelsAndUserCommandNamesGoIntoTheRows) {
    key_block_line(0, "81:ABC");
    key_block_line(11, "a2:<LOG/PREV");
    std::strcpy(settings.user_commands[0], "EDITOR vi");
    std::strcpy(settings.user_commands[1], "SORTINGTOOL123456 x");
    EXPECT_EQ(text(0, 7), "［ABC  ］…ROVAを終了");
    EXPECT_EQ(text(0, row_of(0, 0xA2)), "［<LOG ］…前のﾛｸﾞﾌｧｲﾙに移動");
    EXPECT_EQ(text(1, row_of(1, 0xA2)), "［PREV ］…前の内容に移動");
    EXPECT_EQ(text(0, row_of(0, 0x21)), "［EDITO］…EDITOR      の呼び出し");
    EXPECT_EQ(text(0, row_of(0, 0x22)), "［SORTI］…SORTINGTOOL1の呼び出し");
    key_block_line(49, "21:ED");
    EXPECT_EQ(text(0, row_of(0, 0x21)), "［ED   ］…EDITOR      の呼び出し");
}

std::vector<std::string> g_seen;

TEST_F(HelpTest, PagesTurnWithSpaceAndTabAndEscLeaves) {
    settings.key_command_map['S'] = 0x88;
    key_block_line(36, "fb:JMP");
    g_seen.clear();
    // 25 text lines: 18 rows a page, 4 pages.
    auto look = [this] {
        g_seen.push_back(row(2).substr(row(2).find('(')));
        // The footer on the bottom edge of the window.
        const std::string foot = row(24);
        g_seen.push_back(foot.find("TAB") != std::string::npos ? "tab" : "-");
        g_seen.push_back(foot.find("SPACE") != std::string::npos ? "space" : "-");
    };
    con.action(look);
    con.text("\t");  // nothing before the first page
    con.action(look);
    con.text(" ");
    con.action(look);
    con.text("  ");
    con.action(look);
    con.text(" ");  // nothing after the last page
    con.action(look);
    con.text("\t");
    con.action(look);
    con.action([this] {
        EXPECT_EQ(row(4).substr(0, 2), "  ");
        EXPECT_NE(row(4).find("［ ﾕｰｻﾞ］…利用者ｺﾏﾝﾄﾞの実行"), std::string::npos) << row(4);
    });
    con.text("x\x1b");
    list_state.list_active = true;
    help_show(0);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"(1/4)", "-", "space", "(1/4)", "-", "space", "(2/4)", "tab",
                                                "space", "(4/4)", "tab", "-", "(4/4)", "tab", "-", "(3/4)", "tab",
                                                "space"}));
    EXPECT_EQ(row(2), "") << "the screen is cleared on leaving";
}

// F4 and a space in one burst: the help opens on its second page.
TEST_F(HelpTest, KeepsWhatWasTypedAhead) {
    con.bytes("\x1bOS ");
    ASSERT_EQ(con_read_command_key(0), 0x84);
    con.action([this] { EXPECT_NE(row(2).find("(2/4)"), std::string::npos) << row(2); });
    con.key(TermKey::esc);
    list_state.list_active = true;
    help_show(0);
    EXPECT_TRUE(con.script_done());
}

TEST_F(HelpTest, FirstPageShowsHeadingsKeysAndTheJumpLine) {
    settings.key_command_map['S'] = 0x88;
    key_block_line(36, "fb:JMP");
    con.action([this] {
        EXPECT_NE(row(2).find(" ﾀｲﾄﾙ一覧表示画面のキー操作説明 (1/4)"), std::string::npos) << row(2);
        EXPECT_NE(row(3).find("機能の説明"), std::string::npos);
        const int search_row = 4 + 14;
        EXPECT_NE(row(search_row).find("［ 検索］…指定単語での検索絞り込み"), std::string::npos) << row(search_row);
        EXPECT_NE(row(search_row).find("S,PF8"), std::string::npos) << row(search_row);
        EXPECT_NE(row(18 + 5).find("「JMP  」　｢ ｣：前後の内容へ"), std::string::npos) << row(23);
        EXPECT_NE(row(1).find("ＲＯＶＡ"), std::string::npos) << "the header line";
    });
    con.text("\r");
    list_state.list_active = true;
    help_show(0);
    EXPECT_TRUE(con.script_done());
}

TEST_F(HelpTest, ViewHelpRunsInFullLinesAndPutsTheLineModeBack) {
    con_write("\x1b[=3l");
    screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());
    ASSERT_EQ(screen_state.screen_lines, 20);
    con.action([this] {
        EXPECT_EQ(screen_state.screen_lines, 25);
        EXPECT_NE(row(2).find(" 内容表示画面のキー操作説明 (1/4)"), std::string::npos) << row(2);
    });
    con.text("\x1b");
    help_show(1);
    EXPECT_EQ(screen_state.screen_lines, 20);
    EXPECT_EQ(con_screen_lines(), 20);
}

// A terminal of 25 rows: 24 text lines, 17 rows a page, the last row of the
// list alone on page 5; the footer and SPACE must still reach it.
TEST(HelpPagingTest, LastRowAloneOnItsPageCanBeReached) {
    reset_state<Layer::screen>();
    HeadlessConsole con(25);
    con_use_device(&con);
    ASSERT_EQ(con_setup(2), 1);
    screen_state.screen_lines = static_cast<int16_t>(con_screen_lines());
    ASSERT_EQ(screen_state.screen_lines, 24);
    frame_install();
    std::string page4_footer, page5_title, page5_row;
    con.text("   ");
    con.action([&] { page4_footer = con.row_text(2 + 17 + 4); });
    con.text(" ");
    con.action([&] {
        page5_title = con.row_text(2);
        page5_row = con.row_text(4);
    });
    con.text("\x1b");
    list_state.list_active = true;
    help_show(0);
    EXPECT_NE(page4_footer.find("SPACE"), std::string::npos) << page4_footer;
    EXPECT_NE(page5_title.find("(5/5)"), std::string::npos) << page5_title;
    EXPECT_NE(page5_row.find("［無CMT］"), std::string::npos) << page5_row;
    con_restore(0);
    con_use_device(nullptr);
    reset_state<Layer::screen>();
}

}  // namespace
}  // namespace rova
