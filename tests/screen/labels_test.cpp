// The function-key labels: the banks built from the key map and the
// configured labels, and the label line as the key reader and the line
// editor show it.
#include <cstring>
#include <string>
#include <vector>

#include "config/key_assign.h"
#include "platform/text.h"
#include "reader/read_driver.h"
#include "screen/frame.h"
#include "screen/headless_fixture.h"
#include "screen/keyboard.h"
#include "screen/labels.h"
#include "screen/line_editor.h"
#include "screen/navigation.h"

namespace rova {
namespace {

class LabelsTest : public HeadlessScreen {
protected:
    void SetUp() override {
        HeadlessScreen::SetUp();
        list_state.list_active = true;
        frame_install();
    }
    static std::string bank(int b) {
        con_build_key_labels();
        return sjis_to_utf8(key_label_bank_text(b));
    }
    int label_row() const { return con_device().text_lines() + 1; }
};

TEST_F(LabelsTest, BuiltInBanksOfTheListAndTheView) {
    struct Case {
        bool list;
        int bank;
        const char* text;
    } cases[] = {
        {true, 0, "  1 終了2 ﾄｯﾌﾟ3 ﾗｽﾄ 4 ﾍﾙﾌﾟ5 切出  6 削除7 ｺﾋﾟｰ8 検索9 ＩＤ0 ｺﾒﾝﾄ"},
        {true, 1, "S+1 DOS 2<ﾌｧｲﾙ3ﾌｧｲﾙ>4ﾌｧｲﾙ#5 取消  6削ｷｬﾝ7ﾀｸﾞ設8ﾀｸﾞ←9ﾀｸﾞ→0 発言"},
        {true, 2, "C+1 書終2 ﾀｲﾄﾙ3<検索4検索>5 印刷  6ﾛｸﾞ大7ﾛｸﾞ詳820/259 ﾕｰｻﾞ0ｵｰﾄ表"},
        {true, 3, "SC1ｷｬﾝ終2 未←3 未→4 +50 5既ｾｯﾄ  6既ｷｬﾝ7JUMP@8 TYPE9ｺﾒ+ID0発言2"},
        {true, 4, "  1     2     3     4     5       6     7     8     9     0     "},
        // The view names its own moves and leaves the list-only commands blank.
        {false, 0, "  1 終了2 ﾄｯﾌﾟ3 ﾗｽﾄ 4 ﾍﾙﾌﾟ5 切出  6 削除7 ｺﾋﾟｰ8 検索9 ＩＤ0 ｺﾒﾝﾄ"},
        {false, 1, "S+1 DOS 2 前項3 次項4     5 取消  6削ｷｬﾝ7ﾀｸﾞ設8ﾀｸﾞ←9ﾀｸﾞ→0 発言"},
        {false, 2, "C+1     2 ﾀｲﾄﾙ3<検索4検索>5 印刷  6     7     820/259 ﾕｰｻﾞ0ｵｰﾄ表"},
        {false, 3, "SC1     2 未←3 未→4 +50 5既ｾｯﾄ  6既ｷｬﾝ7JUMP@8     9ｺﾒ+ID0発言2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        list_state.list_active = c.list;
        const std::string text = bank(c.bank);
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(utf8_to_sjis(text).size(), 64u);
    }
}

TEST_F(LabelsTest, LabelsFollowTheScreenMode) {
    settings.key_command_map[0x81] = 0x04;  // →選
    settings.key_command_map[0x82] = 0x06;  // 無CMT
    screen_state.screen_mode = 1;
    EXPECT_EQ(bank(0).substr(0, 14), "  1     2     ") << "tree commands are blank in normal mode";
    EXPECT_NE(bank(0).find("0 ｺﾒﾝﾄ"), std::string::npos);
    screen_state.screen_mode = 2;
    EXPECT_EQ(bank(0).substr(0, 17), "  1 →選2無CMT");
    EXPECT_NE(bank(0).find("0 ﾉｰﾏﾙ"), std::string::npos);
    screen_state.screen_mode = 4;
    EXPECT_NE(bank(0).find("0 ﾉｰﾏﾙ"), std::string::npos);
}

TEST_F(LabelsTest, ConfiguredLabelsReplaceTheBuiltInOnes) {
    key_block_line(0, sj("81:ABC").c_str());           // 3 characters
    key_block_line(9, sj("8a:ﾂﾘｰ/ﾓﾄﾞﾙ").c_str());      // primary and alternate
    EXPECT_EQ(bank(0).substr(0, 8), "  1ABC  ");
    EXPECT_NE(bank(0).find("0ﾂﾘｰ  "), std::string::npos);
    screen_state.screen_mode = 5;
    EXPECT_NE(bank(0).find("0ﾓﾄﾞﾙ "), std::string::npos);
    EXPECT_TRUE(label_slot_configured(0));
    EXPECT_FALSE(label_slot_configured(1));
    EXPECT_TRUE(label_slot_configured(109));
}

TEST_F(LabelsTest, UserCommandsAreLabelledWithTheirName) {
    settings.key_command_map[0x81] = 0x21;
    settings.key_command_map[0x82] = 0x22;
    settings.key_command_map[0x83] = 0x23;
    std::strcpy(settings.user_commands[0], "LIST ls -l");
    std::strcpy(settings.user_commands[1], "LONGNAME arg");
    // User command 3 is not defined: blank.
    EXPECT_EQ(bank(0).substr(0, 20), "  1LIST 2LONGN3     ");
    key_block_line(49, "81:MINE");
    EXPECT_EQ(bank(0).substr(0, 8), "  1MINE ");
}

// A name is cut to the label's 5 bytes (12 in the help) and never in the
// middle of a double-byte character: a pair that would end past the cut
// goes whole, one that ends on it stays.
TEST_F(LabelsTest, UserCommandNamesAreCutOnCharacterBoundaries) {
    struct Case {
        const char* command;  // UTF-8
        int max;
        const char* name;     // UTF-8, padded to max
    } cases[] = {
        {"ABCDE x", 5, "ABCDE"},         // exactly the room
        {"ABCDEF x", 5, "ABCDE"},        // one byte over
        {"ABCDあ x", 5, "ABCD "},        // the pair would straddle the cut
        {"Aあい x", 5, "Aあい"},         // the last pair ends on the cut
        {"あいう", 5, "あい "},
        {"ｱｲｳｴｵｶ", 5, "ｱｲｳｴｵ"},          // half-width kana are one byte each
        {"AB x", 5, "AB   "},
        {"漢字かな混じりの名前", 12, "漢字かな混じ"},
        {"1漢字かな混じりの名前", 12, "1漢字かな混 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The cut itself, on the name's word.
        std::string word = sj(c.command);
        word = word.substr(0, word.find(' '));
        std::string cut = sj(c.name);
        while (!cut.empty() && cut.back() == ' ') cut.pop_back();
        char buf[32];
        ASSERT_EQ(sjis_copy_cut(buf, word.c_str(), static_cast<size_t>(c.max)), cut.size());
        EXPECT_EQ(std::string(buf), cut);
        // The label: the cut padded with blanks.
        std::strcpy(settings.user_commands[0], sj(c.command).c_str());
        char out[13];
        user_command_name(0, c.max, out);
        EXPECT_EQ(std::strlen(out), static_cast<size_t>(c.max));
        EXPECT_EQ(sjis_to_utf8(out), c.name);
    }
}

TEST_F(LabelsTest, LabelLineIsDrawnInTheLabelColour) {
    con_build_key_labels();
    con_show_key_labels(0);
    EXPECT_EQ(con.row_text(label_row()), "  1 終了2 ﾄｯﾌﾟ3 ﾗｽﾄ 4 ﾍﾙﾌﾟ5 切出  6 削除7 ｺﾋﾟｰ8 検索9 ＩＤ0 ｺﾒﾝﾄ");
    const uint8_t plain = settings.color_table[35] & 7;
    EXPECT_EQ(con.attr_at(3, label_row()), plain) << "the key's digit";
    EXPECT_EQ(con.attr_at(4, label_row()), plain | 0x08) << "the label";
    EXPECT_EQ(con.attr_at(33, label_row()), plain) << "the gap before key 6";
    EXPECT_EQ(screen_state.label_bank, 0);
}

std::vector<std::string> g_shown;

void recording_labels(int b) {
    con_show_key_labels(b);
    g_shown.push_back(sjis_to_utf8(key_label_bank_text(b)).substr(0, 2));
}

TEST_F(LabelsTest, BankShownFollowsTheModifierOfTheKeyEvent) {
    screen_hooks.show_key_labels = recording_labels;
    con_build_key_labels();
    struct Case {
        uint8_t mods;
        int code;
        std::vector<std::string> shown;
    } cases[] = {
        {0, 0x85, {}},
        {kModShift, 0xA5, {"S+", "  "}},
        {kModCtrl, 0xC5, {"C+", "  "}},
        {kModShift | kModCtrl, 0xF9, {"SC", "  "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        g_shown.clear();
        con.key(TermKey::f5, c.mods);
        EXPECT_EQ(con_read_command_key(1), c.code);
        EXPECT_EQ(g_shown, c.shown);
    }
}

std::vector<std::string> g_label_rows;

TEST_F(LabelsTest, LineInputShowsTheInputBankWithInsertOrOverwrite) {
    con_build_key_labels();
    g_label_rows.clear();
    auto capture = [this] { g_label_rows.push_back(con.row_text(label_row()).substr(0, 3)); };
    con.action(capture);
    con.key(TermKey::insert);
    con.action(capture);
    con.key(TermKey::insert);
    con.action(capture);
    con.key(TermKey::enter);
    uint8_t buf[16 + 3] = {16, 0};
    con_locate(1, screen_state.screen_lines - 1);
    con_input_line(buf, 0);
    EXPECT_EQ(g_label_rows, (std::vector<std::string>{"IN1", "OV1", "IN1"}));
    EXPECT_EQ(con.row_text(label_row()).rfind("  1 終了", 0), 0u) << "bank 0 again after the input";
}

}  // namespace
}  // namespace rova
