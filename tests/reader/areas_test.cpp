// Commands, page headings, area headers and the area step, line by line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reader/areas.h"
#include "reader/forum.h"
#include "reader/title_append.h"
#include "reader_test_util.h"

namespace rova::test {
namespace {

class AreasTest : public ReaderTest {
protected:
    // Loads a log given as UTF-8 lines.
    void load_lines(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& l : lines) text += l + "\n";
        open_log(sjis(text));
        read_titles(kTitleLimit, kReadSilent);
    }
    static std::string id_of(TitleRecord* r) {
        TitleInfo* i = title_info(r);
        return std::string(i->id, strnlen(i->id, 8));
    }
    static std::string u(const char* sjis_text) { return sjis_to_utf8(sjis_text); }
};

// ------------------------------------------------------------ commands

struct CommandCase {
    const char* line;
    int cls;
    int room_before;
    int room_after;
};

TEST_F(AreasTest, CommandClassesAndRooms) {
    const CommandCase cases[] = {
        {"FORUM>", 0, 0, 0},             // a prompt without a command
        {"FORUM> MES 3", 0, 0, 0},       // a blank first
        {"FORUM>会議室", 0, 0, 0},        // a double-byte first
        {"VERYLONGPROMPT>MES 3", 0, 0, 0},  // the ">" lies beyond byte 9
        {"- MES(03)", 0, 0, 0},          // no prompt
        {">MES 3", 1, 0, 3},
        {"FORUM>mes\t12", 1, 0, 12},     // letters upper-cased, a tab is a blank
        {"FORUM>LIB  7", 1, 0, 7},       // a leading blank is allowed
        {"FORUM>DL 25", 1, 4, 1},        // above 20: room 1
        {"FORUM>RX 0", 1, 4, 1},         // 0: room 1
        {"FORUM>MES 3 4", 1, 4, 4},      // not a number: the room stays
        {"＞5", 1, 0, 5},                // a number at "＞" while no room is known
        {"＞5", 1, 2, 2},
        {"FORUM>12", 1, 0, 0},           // a number of two characters
        {"FORUM>123", 0, 0, 0},          // three are no command
        {"FORUM>LX", 1, 7, 8},           // the next library
        {"FORUM>LX", 1, 20, 1},          // past the last one
        {"FORUM>GO FMYS", 4, 0, 0},
        {"FORUM>DO X", 4, 0, 0},
        {"FORUM>OFF", 2, 0, 0},
        {"＞NEWMAIL", 2, 0, 0},
        {"FORUM>T", 2, 0, 0},
        {"FORUM>TOPX", 0, 0, 0},
        {"FORUM>MOV HPA", 2, 0, 0},
        {"＞GUE", 3, 0, 0},
        {"＞OPT", 1, 0, 0},
        {"FORUM>WRITE", 1, 0, 0},
        {"FORUM>E?", 1, 0, 0},
        {"FORUM>DIR", 1, 0, 0},
        {"FORUM>HELPX", 1, 0, 0},
        {"FORUM>UST 1", 1, 0, 0},
        {"CCS(1)>X", 1, 0, 0},
        {"PATIO(2)>READ", 1, 0, 0},
        {"FORUM>READ", 0, 0, 0},
    };
    for (const auto& c : cases) {
        reader_reset();
        reader.room_no = static_cast<int16_t>(c.room_before);
        const std::string line = sjis(c.line);
        EXPECT_EQ(classify_command_line(line.c_str()), c.cls) << c.line;
        EXPECT_EQ(reader.room_no, c.room_after) << c.line;
    }
}

TEST_F(AreasTest, CommandSideEffects) {
    reader_reset();
    std::strcpy(reader.cur_id, "PXA01234");
    std::strcpy(reader.hp_title, "old");
    EXPECT_EQ(classify_command_line(sjis("ID (改行のみ：自分のＨＰ)").c_str()), 1);
    EXPECT_STREQ(reader.hp_name, "PXA01234");
    EXPECT_STREQ(reader.hp_title, "");

    // MOV names the home party; MOVE one byte later; a short MOV does not.
    EXPECT_EQ(classify_command_line("HP>MOV HPAAA001"), 2);
    EXPECT_STREQ(reader.hp_name, "HPAAA001");
    EXPECT_EQ(classify_command_line("HP>move hpbbb002"), 2);
    EXPECT_STREQ(reader.hp_name, "HPBBB002");
    EXPECT_EQ(classify_command_line("HP>MOV HP1"), 2);
    EXPECT_STREQ(reader.hp_name, "HPBBB002");

    // The home-party prompt: guest information and title list.
    reader.in_message = 1;
    EXPECT_EQ(classify_command_line("HP>GUEST"), 0);
    EXPECT_EQ(reader.hp_mode, kHpModeGuest);
    EXPECT_EQ(reader.in_message, 0);
    EXPECT_EQ(classify_command_line("HP>TITLE"), 0);
    EXPECT_EQ(reader.hp_mode, kHpModeTitles);
    EXPECT_EQ(classify_command_line("HP>READ"), 0);
    EXPECT_EQ(reader.hp_mode, kHpModeNone);

    // PROF with an ID of 8 bytes asks for member information.
    EXPECT_EQ(classify_command_line("FORUM>PROF PXC09999"), 0);
    EXPECT_STREQ(reader.member_id, "PXC09999");
    EXPECT_EQ(reader.hp_mode, kHpModeMember);
    reader.hp_mode = 0;
    EXPECT_EQ(classify_command_line("FORUM>PROF PXC0999"), 0);  // 7 bytes: no
    EXPECT_EQ(reader.hp_mode, 0);

    // Sending mail puts the reader in mail.
    reader.service_context = 0;
    EXPECT_EQ(classify_command_line(sjis("＞SENDMAIL").c_str()), 2);
    EXPECT_EQ(reader.service_context, 2);

    // A mail separator names the mail's author.
    reader.cur_id[0] = 0;
    EXPECT_EQ(classify_command_line("---/ PXD00001 /---------/-----"), 3);
    EXPECT_STREQ(reader.cur_id, "PXD00001");
}

TEST_F(AreasTest, DlmCommands) {
    reader_reset();
    settings.dlm_flag = 0;
    EXPECT_EQ(classify_command_line("FORUM>set dlm on"), 0);
    EXPECT_EQ(reader.dlm_on, 1);
    reader.skip_paging = 1;
    // While paging is skipped, commands are not classified...
    EXPECT_EQ(classify_command_line("FORUM>MES 3"), 0);
    EXPECT_EQ(reader.room_no, 0);
    // ... but a command beginning with "#" ends the skipping.
    EXPECT_EQ(classify_command_line("FORUM>#NEXT"), 0);
    EXPECT_EQ(reader.skip_paging, 0);
    EXPECT_EQ(reader.dlm_on, 0);
    reader.dlm_on = 1;
    reader.skip_paging = 1;
    EXPECT_EQ(classify_command_line("FORUM>SET DLM OFF"), 0);
    EXPECT_EQ(reader.dlm_on, 0);
    EXPECT_EQ(reader.skip_paging, 0);
    // With "ﾛｸﾞ" set the reader does not follow the command.
    settings.dlm_flag = 1;
    EXPECT_EQ(classify_command_line("FORUM>SET DLM ON"), 0);
    EXPECT_EQ(reader.dlm_on, 0);
}

// The lines after these commands are looked at, not consumed: every line
// is still read by the loop (the home party after the ID makes its title).
TEST_F(AreasTest, CommandsThatLookAhead) {
    load_lines({
        "ID（改行で終了）",
        "：PXC09999",
        "ニュースを読む",
        "  1 朝日ニュース",
        "  2 日経ニュース",
        "＞2",
        "番号  提供日  見出し",
    });
    EXPECT_STREQ(reader.member_id, "PXC09999");
    EXPECT_EQ(reader.clip_no, 2);
    EXPECT_EQ(u(reader.clip_title), "- ｸﾘｯﾌﾟﾎﾞｰﾄﾞ(2) : 日経ニュース");
    EXPECT_EQ(u(reader.room_names[1]), "朝日ニュース");
    // The clipboard list starts at the menu command: a clipboard header
    // with the chosen entry.
    const auto recs = records();
    ASSERT_GE(recs.size(), 2u);
    TitleRecord* clip = recs[recs.size() - 2];
    EXPECT_EQ(clip->kind, title_kind::clipboard_header);
    EXPECT_EQ(title_info(clip)->line_no, 3u);
    EXPECT_EQ(title_info(clip)->room, 2);
    EXPECT_EQ(text_of(clip), "- ｸﾘｯﾌﾟﾎﾞｰﾄﾞ(2) : 日経ニュース");
    EXPECT_EQ(reader.line_count, 7);
}

// -------------------------------------------------------- page headings

struct HeadingCase {
    const char* line;
    int code;
    const char* prev = "";
    int context = 0;
};

TEST_F(AreasTest, HeadingVariants) {
    const HeadingCase cases[] = {
        {"前回LOG OUT 95/01/01", 153},
        {"ようこそNIFTY-Serveへ", 153},
        {"NIFTY SERVE     TOP", 154},
        {"NIFTY-Serve ES    TOP", 154},
        {"課金情報    BILL", 12},
        {"利用料金情報    ", 12},
        {"ファミリーアカウント    FAMILY", 12},
        {"プロフィール情報 (1:表示", 8},
        {"開始番号 (改行のみ：最新)", 8},
        {"ハンドルネームとタイトル", 16},
        {"本文（300 行まで）", 28},
        {"本文 (300行まで)", 17, "", 1},
        {"本文 (3000行まで)", 27, "", 2},
        {"---/ Sent 95/01/02", 36},
        {"番号　送信者", 32},
        {"おでかけ天気    WEATHER", 31},
        {"ウィンドサーフィン天気 W", 31},
        {"世界の都市予報", 0},            // no " W"
        {"今週のお知らせ    NEWS", 0},     // must be equal
        {"1:お知らせ", 4, "<FMYS>"},
        {"1:フォーラム概要", 4, "＜ＦＭ＞ FMYS"},
        {"1:Announcements", 4, "<FMYS>"},
        {"FORUM>", 4, "<FMYS>"},
        {"FORUM>", 0, "FMYS"},            // no welcome line before it
        {"HP>MENU", 0},                   // the HP menu prompt is no page
        {"HP>", 2},
        {"番号  ID" "                              \\", 0},  // byte 38 is "\"
        {"　ＦＭ", 0},
        {"SYSOP 宛メール（1:", 160},
    };
    for (const auto& c : cases) {
        reader_reset();
        reader.service_context = static_cast<int16_t>(c.context);
        std::strcpy(reader.prev_line, sjis(c.prev).c_str());
        EXPECT_EQ(classify_page_heading(sjis(c.line).c_str()), c.code) << c.line;
    }
    reader_reset();
    reader.skip_paging = 1;
    EXPECT_EQ(classify_page_heading("NIFTY-Serve     TOP"), 0);
}

TEST_F(AreasTest, HeadingsWithEffects) {
    reader_reset();
    reader.clip_no = 2;
    EXPECT_EQ(classify_page_heading(sjis("番号  提供日").c_str()), 158);
    EXPECT_EQ(classify_page_heading(sjis("ニュース速報").c_str()), 14);
    EXPECT_EQ(reader.clip_no, 0);
    EXPECT_EQ(classify_page_heading(sjis("番号  提供日").c_str()), 14);

    std::strcpy(reader.forum_name, "FMYS");
    reader.room_no = 3;
    reader.skip_paging = 0;
    reader.dlm_on = 1;
    EXPECT_EQ(classify_page_heading(" Enter User ID: >PXB05678"), 153);
    EXPECT_STREQ(reader.cur_id, "PXB05678");
    EXPECT_STREQ(reader.forum_name, "");
    EXPECT_EQ(reader.room_no, 0);
    EXPECT_EQ(reader.dlm_on, 0);
    EXPECT_EQ(classify_page_heading(" Enter User ID: "), 153);
    EXPECT_STREQ(reader.cur_id, "");

    // The home-party banner in its two forms.
    EXPECT_EQ(classify_page_heading(sjis(" ☆ ＨＰ :タイトルだけ").c_str()), 2);
    EXPECT_EQ(u(reader.hp_title), "タイトルだけ");
    EXPECT_STREQ(reader.hp_name, "");

    reader.in_message = 0;
    EXPECT_EQ(classify_page_heading("*Welcome to CB"), 10);
    EXPECT_EQ(reader.in_message, 1);
}

// ------------------------------------------------------ forum markers

TEST_F(AreasTest, ForumMarkerLines) {
    settings.forum_lines[0] = far_strdup("1");  // no text: ignored
    settings.forum_lines[1] = far_strdup(sjis("2/歓迎").c_str());
    settings.forum_lines[2] = far_strdup(sjis("3本日の").c_str());
    settings.forum_line_count = 3;
    struct Case {
        const char* line;
        bool hit;
    } cases[] = {
        {"ＦＭへの歓迎です", true},   // the pattern anywhere
        {"本日のお知らせ", true},      // the text at the start
        {"今日は本日の", false},
        {"1", false},
    };
    for (const auto& c : cases) {
        reader_reset();
        reader.cur_start = 123;
        reader.cur_line = 9;
        EXPECT_EQ(classify_page_heading(sjis(c.line).c_str()), 0) << c.line;
        EXPECT_EQ(reader.forum_open_pos, c.hit ? 123u : 0u) << c.line;
    }
    // The first marked line is the opening text.
    reader_reset();
    reader.forum_open_pos = 50;
    reader.cur_start = 123;
    classify_page_heading(sjis("本日のお知らせ").c_str());
    EXPECT_EQ(reader.forum_open_pos, 50u);
}

// -------------------------------------------------------- the area step

// "番号　総数　登録" in a message (the last title is a forum message and no
// command is pending) is message text, not the library list.
TEST_F(AreasTest, LibraryListHeadingInsideMessage) {
    settings.dlm_flag = 1;  // headings are looked for inside messages
    load_lines({
        "＜ＦＭ＞ FMYS",
        "FORUM>",
        "- MES(03):雑談",
        "001/001   PXA01234  山田太郎        　リスト",
        "(03)  95/01/02 12:34",
        "番号　総数　登録",
        "FORUM>LIB",
        "番号　総数　登録",
    });
    const auto recs = records();
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[0]->kind, title_kind::forum_header);
    EXPECT_EQ(recs[1]->kind, title_kind::room_header);
    EXPECT_EQ(recs[2]->kind, title_kind::forum_message);
    EXPECT_EQ(recs[3]->kind, title_kind::forum_library_list);
    EXPECT_EQ(title_info(recs[3])->line_no, 7u);
}

TEST_F(AreasTest, LogOffForgetsTheUser) {
    load_lines({" Enter User ID: >PXA01234", "＞OFF", "        LOG IN  95/01/02", "NIFTY-Serve     TOP"});
    const auto recs = records();
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(text_of(recs[1]), "<<　ログオフ　>>  PXA01234");
    EXPECT_EQ(id_of(recs[2]), "ID");  // nobody is logged in any more
}

TEST_F(AreasTest, HomePartyPagesMakeTheirHeaderFirst) {
    // Guest information of a home party entered by name, with no header yet.
    load_lines({"＞MOV HPAAA001", "HP>GUEST"});
    const auto recs = records();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0]->kind, title_kind::hp_header);
    EXPECT_EQ(title_info(recs[0])->line_no, 1u);  // at the command
    EXPECT_EQ(id_of(recs[0]), "HPAAA001");
    EXPECT_EQ(recs[1]->kind, title_kind::hp_guest_info);
    EXPECT_EQ(recs[1]->group, recs[0]);
    EXPECT_EQ(reader.hp_mode, kHpModeNone);
}

// ----------------------------------------------------------- names and IDs

TEST_F(AreasTest, AreaNamesAndIds) {
    open_log("x\n");
    reader.cur_start = 0;
    ASSERT_EQ(title_append_header(title_kind::forum_header, "x"), 0);
    TitleRecord* rec = title_store.last_title;
    reader.room_no = 7;
    const struct {
        const char* name;
        const char* id;
    } cases[] = {
        {"", "FORUM"},
        {"FMYS,MES", "FMYS"},
        {"ABCDEFGHIJ", "ABCDEFGH"},
        {"ABCDEFGあ", "ABCDEFG"},  // the double-byte character does not fit whole
        {"ABCDEFあ", "ABCDEFあ"},
    };
    for (const auto& c : cases) {
        set_area_name(sjis(c.name).c_str());
        EXPECT_EQ(u(id_of(rec).c_str()), c.id) << c.name;
        EXPECT_EQ(title_info(rec)->room, 7);
    }
    set_title_id("PXA01234");
    EXPECT_EQ(id_of(rec), "PXA01234");
    set_title_id("");  // nothing to name it by: it stays
    EXPECT_EQ(id_of(rec), "PXA01234");
}

}  // namespace
}  // namespace rova::test
