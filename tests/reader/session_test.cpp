// Whole session logs through the reader: every record of the store, checked
// against values worked out from the recognition rules.
//
// The logs are in tests/fixtures/sessions (UTF-8, converted to Shift-JIS
// here; tests/fixtures/sessions/README.md says what each one shows). A
// record is described by its kind, line number, flags, ID, message number,
// commented number, room and text; its start position must be the byte
// offset of that line in the converted log and its end position the start
// of the record after it. Every load ends with the end-of-data record at
// the end of the file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/heap.h"
#include "reader/areas.h"
#include "reader/line_reader.h"
#include "reader_test_util.h"

namespace rova::test {
namespace {

struct Want {
    int kind;
    int line;
    const char* id;
    uint32_t msg = 0;
    uint32_t ref = 0;
    int room = 0;
    const char* text = nullptr;  // nullptr: the text of the log line itself
    uint16_t flags = 0;
};

std::string session(const std::string& name) {
    std::ifstream in(std::string(ROVA_FIXTURES) + "/sessions/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream ss;
    ss << in.rdbuf();
    return sjis(ss.str());
}

// Byte offsets of the starts of the lines (line n at [n - 1]) and, last, the
// length of the log.
std::vector<uint32_t> line_starts(const std::string& log) {
    std::vector<uint32_t> v{0};
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i] == '\n') v.push_back(static_cast<uint32_t>(i + 1));
    return v;
}

// Line n of the log, as the reader cleans it (no line end).
std::string log_line(const std::string& log, int n) {
    const auto starts = line_starts(log);
    const uint32_t a = starts[n - 1];
    std::string s = log.substr(a, log.find('\n', a) - a);
    if (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
}

// A separator record's text: "　", 37 "－" and "　".
const char* kSep = "\x01";

class SessionTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        // The opening text of a forum begins with a full-width blank and
        // "ＦＭ", or contains "ようこそ".
        add_forum_line("1　ＦＭ");
        add_forum_line("2/ようこそ.*フォーラム");
    }

    static void add_forum_line(const char* utf8) {
        settings.forum_lines[settings.forum_line_count++] = far_strdup(sjis(utf8).c_str());
    }

    void load(const std::string& log) {
        log_ = log;
        open_log(log);
        read_titles(kTitleLimit, kReadSilent);
    }

    void expect_records(const std::vector<Want>& want) {
        const auto starts = line_starts(log_);
        const auto recs = records();
        ASSERT_EQ(recs.size(), want.size() + 1) << dump();
        int number = 0;
        for (std::size_t i = 0; i < want.size(); ++i) {
            const Want& w = want[i];
            TitleRecord* rec = recs[i];
            SCOPED_TRACE("record " + std::to_string(i + 1) + " (line " + std::to_string(w.line) + ")");
            const bool hidden = w.kind == title_kind::deleted_stretch;
            EXPECT_EQ(rec->kind, w.kind);
            EXPECT_EQ(rec->number, hidden ? 0 : ++number);
            EXPECT_EQ(rec->flags, hidden ? (title_flag::hidden | title_flag::delete_mark) : w.flags);
            TitleInfo* info = title_info(rec);
            EXPECT_EQ(info->line_no, static_cast<uint32_t>(w.line));
            EXPECT_EQ(info->start_pos, starts[w.line - 1]);
            const uint32_t end = title_info(recs[i + 1])->start_pos;
            EXPECT_EQ(title_info(rec)->end_pos, end);
            info = title_info(rec);
            EXPECT_EQ(std::string(info->id, strnlen(info->id, 8)), w.id);
            EXPECT_EQ(info->msg_no, w.msg);
            EXPECT_EQ(info->ref_no, w.ref);
            EXPECT_EQ(info->room, w.room);
            std::string text;
            if (hidden)
                text = "";
            else if (w.text == kSep)
                text = "　－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－－　";
            else
                text = w.text ? w.text : sjis_to_utf8(log_line(log_, w.line));
            EXPECT_EQ(sjis_to_utf8(info->text), text);
        }
        TitleRecord* end = recs.back();
        EXPECT_EQ(end->kind, title_kind::end_of_data);
        EXPECT_EQ(title_info(end)->start_pos, static_cast<uint32_t>(log_.size()));
    }

    // The store as --dump-titles would print it, for failure messages.
    static std::string dump() {
        std::string out;
        for (TitleRecord* r : records()) {
            TitleInfo* i = title_info(r);
            out += std::to_string(r->kind) + " line " + std::to_string(i->line_no) + " [" +
                   std::string(i->id, strnlen(i->id, 8)) + "] " + std::to_string(i->msg_no) + "/" +
                   std::to_string(i->ref_no) + "/" + std::to_string(i->room) + " " + sjis_to_utf8(i->text) + "\n";
        }
        return out;
    }

    std::string log_;
};

// A forum visit from the log-in to the log-off.
TEST_F(SessionTest, ForumVisit) {
    load(session("forum_visit.txt"));
    expect_records({
        {153, 1, "PXA01234", 0, 0, 0, "<<　オープニング　メッセージ　>>  PXA01234"},
        {154, 3, "PXA01234", 0, 0, 0, "<<　トップメニュー　>>"},
        // The forum header starts at the jump command; its opening text
        // (marked by a forum line) is a title of its own.
        {130, 4, "FMYS", 0, 0, 0, "＜ＦＭ初心者フォーラム＞ FMYS"},
        {39, 5, "FMYS"},
        // The first message has no room header before it: one is made from
        // the room line before it, with the forum's name.
        {139, 9, "FMYS", 0, 0, 3, "- FMYS  MES(03):雑談の部屋"},
        {4, 10, "PXA01234", 1, 0, 0},
        {4, 14, "PXB05678", 2, 1, 1},
        // 2 then 4: a gap; 4 then 3 (read backwards): none.
        {254, 17, "PXA01234", 0, 0, 0, kSep},
        {4, 17, "PXC09999", 4, 2, 0},
        {4, 20, "PXB05678", 3, 2, 12},
        // A deleted message is a hidden stretch; the message after it stays
        // in the room (no new room header), after a gap.
        {127, 23, "PXA01234"},
        {254, 25, "PXA01234", 0, 0, 0, kSep},
        {4, 25, "PXB05678", 6, 0, 0},
        // 007 has no second header line: no title.
        {145, 29, "FMYS", 0, 0, 0, "# FMYS  LIB < ﾃﾞｰﾀﾗｲﾌﾞﾗﾘ >"},
        // The library's name comes from the library list.
        {138, 33, "FMYS", 0, 0, 2, "- FMYS  LIB( 2):ゲーム"},
        {22, 36, "PXA01234"},
        {22, 37, "PXA01234"},
        // BBS> inside a forum is the forum's board.
        {144, 38, "FMYS", 0, 0, 0, "- FMYS  BBS:掲示版"},
        {136, 40, "PXA01234", 0, 0, 0, "<<　ログオフ　>>  PXA01234"},
    });
}

// Every page heading, each reached by a command: the header starts at the
// command line and its text is the area's.
TEST_F(SessionTest, EveryPageHeading) {
    load(session("all_headings.txt"));
    expect_records({
        {153, 1, "PXA01234", 0, 0, 0, "<<　オープニング　メッセージ　>>  PXA01234"},
        {130, 2, "FMYS", 0, 0, 0, "ＦＭ情報サービス FMYS"},
        {156, 4, "FMYS", 0, 0, 0, "- FMYS  OPT:オプション設定"},
        {140, 6, "FMYS", 0, 0, 3, "- FMYS  MES( 3) < タイトル一覧 >"},
        {140, 8, "FMYS", 0, 0, 4, "- FMYS  MES( 4) < タイトル一覧 >"},
        {141, 10, "FMYS", 0, 0, 4, "- FMYS  MES( 4) < 発言検索 >"},
        {146, 12, "FMYS", 0, 0, 0, "# FMYS  MES < 会議室 >"},
        {145, 14, "FMYS", 0, 0, 0, "# FMYS  LIB < ﾃﾞｰﾀﾗｲﾌﾞﾗﾘ >"},
        {138, 16, "FMYS", 0, 0, 5, "- FMYS  LIB( 5):"},
        {142, 18, "FMYS", 0, 0, 0, "- FMYS  RTC:リアルタイム会議"},
        // Inside the forum the board list is the forum's board.
        {144, 20, "FMYS", 0, 0, 0, "- FMYS  BBS:掲示版"},
        // "＞GUE" is its own command and heading.
        {38, 22, "PXA01234", 0, 0, 0, "##　ゲスト情報　##"},
        {154, 23, "PXA01234", 0, 0, 0, "<<　トップメニュー　>>"},
        {153, 25, "PXA01234", 0, 0, 0, "<<　オープニング　メッセージ　>>  PXA01234"},
        {137, 27, "PXA01234", 0, 0, 0, "<<　ニュース速報　>>"},
        {137, 29, "PXA01234", 0, 0, 0, "<<　ニュース速報　>>"},
        {137, 31, "PXA01234", 0, 0, 0, "<<　ニュース速報　>>"},
        {137, 33, "PXA01234", 0, 0, 0, "<<　ニュース速報　>>"},
        {137, 35, "PXA01234", 0, 0, 0, "<<　ニュース速報　>>"},
        {159, 37, "PXA01234", 0, 0, 0, "<< センター宛メール >>"},
        {132, 39, "PXA01234", 0, 0, 0, "<<　掲示板　>>"},
        // 41/42: the service's board once more: a once-only header, not repeated.
        {129, 43, "PXA01234", 0, 0, 0, "<<　電子メール　>>  PXA01234"},
        {134, 45, "PXA01234", 0, 0, 0, "<<　お知らせ　>>"},
        {131, 47, "PXA01234", 0, 0, 0, "<<　ニュース　>>"},
        {135, 49, "PXA01234", 0, 0, 0, "<<　課金情報　>>  PXA01234"},
        {147, 51, "PXA01234", 0, 0, 0, "<<　会員情報　>>"},
        {148, 53, "PXA01234", 0, 0, 0, "<<　情報サービス　>>"},
        {31, 55, "PXA01234", 0, 0, 0, "<<　天気予報　>>"},
        {32, 57, "PXA01234", 0, 0, 0, "## 受信一覧 ##"},
        {33, 59, "PXA01234", 0, 0, 0, "## 送信簿 ##"},
        {34, 61, "PXA01234", 0, 0, 0, "## 受信簿 ##"},
        {253, 63, "PXA01234", 0, 0, 0, "<<　その他　>>"},
        {155, 65, "PXA01234", 0, 0, 0, "＜入会フォーラム一覧＞"},
        {253, 67, "PXA01234", 0, 0, 0, "<<　その他　>>"},
        {253, 69, "PXA01234", 0, 0, 0, "<<　その他　>>"},
        // Patios: one's own (the ID asked for), by MOV at a patio prompt,
        // and by MOVE at the top prompt.
        {157, 71, "PATIOZ03", 0, 0, 0, " ☆ パティオ :PATIOZ03"},
        {157, 73, "PATIOX01", 0, 0, 0, " ☆ パティオ :PATIOX01"},
        {157, 75, "PATIOY02", 0, 0, 0, " ☆ パティオ :PATIOY02"},
        {146, 77, "PATIOY02", 0, 0, 0, "# PATIOY02  MES < 会議室 >"},
        {153, 79, "PXA01234", 0, 0, 0, "<<　オープニング　メッセージ　>>  PXA01234"},
        {154, 81, "PXA01234", 0, 0, 0, "<<　トップメニュー　>>"},
        {129, 83, "PXA01234", 0, 0, 0, "<<　電子メール　>>  PXA01234"},
        {131, 85, "PXA01234", 0, 0, 0, "<<　ニュース　>>"},
        // Outside a forum "BBS>" is the service's board.
        {132, 87, "PXA01234", 0, 0, 0, "<<　掲示板　>>"},
        // The forum menu after a welcome line enters that forum.
        {130, 89, "FX", 0, 0, 0, "＜エフエックス＞ FX"},
        {129, 92, "PXD00001", 0, 0, 0, "<<　電子メール　>>  PXD00001"},
        {128, 94, "HPAAA001", 0, 0, 0, " ☆ ＨＰ HPAAA001:ＨＰのタイトル"},
        {157, 96, "PATIOW04", 0, 0, 0, " ☆ パティオ :PATIOW04"},
        {135, 98, "PXD00001", 0, 0, 0, "<<　課金情報　>>  PXD00001"},
        {133, 100, "PXD00001", 0, 0, 0, "<<　ＣＢ　>>"},
        {133, 102, "PXD00001", 0, 0, 0, "<<　ＣＢ　>>"},
        // The home-party prompt keeps the title seen last; its name is gone.
        {128, 104, "HP", 0, 0, 0, " ☆ ＨＰ :ＨＰのタイトル"},
        {147, 106, "PXD00001", 0, 0, 0, "<<　会員情報　>>"},
        {160, 108, "PXD00001", 0, 0, 0, "＜SYSOP 宛メール＞"},
        {133, 110, "PXD00001", 0, 0, 0, "<<　ＣＢ　>>"},
        {136, 112, "PXD00001", 0, 0, 0, "<<　ログオフ　>>  PXD00001"},
    });
}

// Moving between the service's areas at the top level.
TEST_F(SessionTest, MovesBetweenAreas) {
    load(session("top_moves.txt"));
    expect_records({
        {153, 1, "PXA01234", 0, 0, 0, "<<　オープニング　メッセージ　>>  PXA01234"},
        // Line 3 repeats the top menu without a command: no new header.
        {154, 2, "PXA01234", 0, 0, 0, "<<　トップメニュー　>>"},
        // A jump while a jump is pending, on a line that is no heading: what
        // the first jump showed is a stretch of other pages.
        {253, 4, "PXA01234", 0, 0, 0, "## その他 ##"},
        // The weather heading needs " W" in the line (line 6 has none).
        {31, 5, "PXA01234", 0, 0, 0, "<<　天気予報　>>"},
        {253, 8, "PXA01234", 0, 0, 0, "## その他 ##"},
        {129, 9, "PXA01234", 0, 0, 0, "<<　電子メール　>>  PXA01234"},
        // A jump after a command that is no jump only moves the command.
        {132, 13, "PXA01234", 0, 0, 0, "<<　掲示板　>>"},
        // "BBS>TOP" is a command first: the top menu starts there.
        {154, 15, "PXA01234", 0, 0, 0, "<<　トップメニュー　>>"},
        // "NEWS>MAIL" is the news prompt and a command: the news header
        // starts at the jump before it, the mail header at its command.
        {131, 17, "PXA01234", 0, 0, 0, "<<　ニュース　>>"},
        {129, 18, "PXA01234", 0, 0, 0, "<<　電子メール　>>  PXA01234"},
        {136, 21, "PXA01234", 0, 0, 0, "<<　ログオフ　>>  PXA01234"},
    });
}

// A home party: its header, guest information, title list, messages with
// comment references and a gap.
TEST_F(SessionTest, HomeParty) {
    load(session("home_party.txt"));
    expect_records({
        {154, 1, "ID", 0, 0, 0, "<<　トップメニュー　>>"},
        // The title is the line before the prompt; the name came with MOV.
        {128, 2, "HPBBB002", 0, 0, 0, " ☆ ＨＰ HPBBB002:★ＢＢＢのホームパーティ★"},
        {18, 5, "ID", 0, 0, 0, "##　ゲスト情報　##"},
        // The list's lines (line 8) look like message headers but are not.
        {152, 7, "ID", 0, 0, 0, "＜タイトル一覧＞"},
        {2, 10, "PXA01234", 1, 0, 0},
        {2, 12, "PXB05678", 2, 1, 0},
        // "Re:00001" on the header, then "RE＾00002" on the next line: the
        // later reference wins.
        {2, 14, "PXC09999", 3, 2, 0},
        {254, 17, "ID", 0, 0, 0, kSep},
        {2, 17, "PXA01234", 5, 0, 0},
        {154, 19, "ID", 0, 0, 0, "<<　トップメニュー　>>"},
        {136, 21, "ID", 0, 0, 0, "<<　ログオフ　>>  "},
    });
}

// A forum read with "SET DLM ON" (the service pages after each message and
// the body is skipped), wide headers, rooms named from the room list, a
// room header line, and a room line of another forum.
TEST_F(SessionTest, ForumWithPagingAndRooms) {
    load(session("forum_paging.txt"));
    expect_records({
        {130, 1, "FMYS", 0, 0, 0, "＜ＦＭフォーラム＞ FMYS"},
        {146, 4, "FMYS", 0, 0, 0, "# FMYS  MES < 会議室 >"},
        // No room line before the first message: the header stands at the
        // message and takes the room's name from the room list.
        {139, 10, "FMYS", 0, 0, 2, "- FMYS  MES( 2):質問"},
        {4, 10, "PXA01234", 10, 0, 0, nullptr, title_flag::long_header},
        // Line 13 lies inside the skipped body.
        {4, 15, "PXB05678", 11, 0, 0, nullptr, title_flag::long_header},
        {254, 19, "ID", 0, 0, 0, kSep},
        {4, 19, "PXC09999", 13, 0, 0, nullptr, title_flag::long_header},
        {139, 23, "FMYS", 0, 0, 5, "- FMYS  MES(05):初心者の部屋"},
        {4, 24, "PXA01234", 100, 0, 0},
        {139, 26, "FMXX", 0, 0, 1, "- FMXX  MES(01):別フォーラム"},
        {4, 27, "PXB05678", 1, 0, 0},
        {136, 29, "ID", 0, 0, 0, "<<　ログオフ　>>  "},
    });
}

// Title-list pages with title_split on: their lines become titles.
TEST_F(SessionTest, TitleListsSplit) {
    settings.title_split = 1;
    load(session("title_lists.txt"));
    expect_records({
        {130, 1, "FMYS", 0, 0, 0, "＜ＦＭフォーラム＞ FMYS"},
        {140, 4, "FMYS", 0, 0, 3, "- FMYS  MES( 3) < タイトル一覧 >", title_flag::list_line},
        {42, 6, "PXA01234", 1, 0, 2, nullptr, title_flag::list_line},
        {42, 7, "PXB05678", 2, 1, 3, nullptr, title_flag::list_line},
        {138, 8, "FMYS", 0, 0, 1, "- FMYS  LIB( 1):"},
        {43, 10, "PXA01234", 1, 0, 0},
        {136, 11, "ID", 0, 0, 0, "<<　ログオフ　>>  "},
    });
}

// The same pages with title_split off: the lines stay in the headers' text.
TEST_F(SessionTest, TitleListsNotSplit) {
    load(session("title_lists.txt"));
    expect_records({
        {130, 1, "FMYS", 0, 0, 0, "＜ＦＭフォーラム＞ FMYS"},
        {140, 4, "FMYS", 0, 0, 3, "- FMYS  MES( 3) < タイトル一覧 >"},
        {136, 11, "ID", 0, 0, 0, "<<　ログオフ　>>  "},
    });
}

// A small archive of every session above (and again with LF line ends,
// control bytes in some lines and a run of long lines) loads to the same
// records, field for field, whether lines take the line reader's short path
// or all go the general way.
TEST_F(SessionTest, ArchiveLoadsTheSameOnBothLineReadingPaths) {
    std::string archive;
    for (const char* name : {"forum_visit.txt", "all_headings.txt", "top_moves.txt", "home_party.txt",
                             "forum_paging.txt", "title_lists.txt"})
        archive += session(name);
    std::string varied;
    int n = 0;
    for (char c : archive) {
        if (c == '\r') continue;
        if (c == '\n') {
            ++n;
            if (n % 7 == 0) varied += std::string("\t\0\x1a", 3);
            if (n % 11 == 0) varied += std::string(120, 'w') + "\x82\xa0";
            if (n % 5 != 0) varied += '\r';
        }
        varied += c;
    }
    archive += varied;

    auto load_records = [&](bool plain) {
        TearDown();
        SetUp();
        settings.title_split = 1;
        line_reader_set_plain_path(plain);
        load(archive);
        line_reader_set_plain_path(true);
        std::vector<std::string> v;
        for (TitleRecord* r : records()) {
            TitleInfo* i = title_info(r);
            char head[160];
            std::snprintf(head, sizeof head, "%u %u %04x g%u L%u %u-%u %u/%u/%u ", r->kind, r->number, r->flags,
                          r->group ? r->group->number : 0, i->line_no, i->start_pos, i->end_pos, i->msg_no,
                          i->ref_no, i->room);
            v.push_back(head + std::string(i->id, strnlen(i->id, 8)) + " " + i->text);
        }
        return v;
    };
    const auto general = load_records(false);
    const auto plain = load_records(true);
    EXPECT_GT(general.size(), 200u);
    EXPECT_EQ(plain, general);
}

// The same from the command line: `rova --dump-titles` prints one line per
// record, TAB-separated, in UTF-8.
TEST(SessionDump, DumpTitlesFromTheProgram) {
    TempDir tmp;
    const std::string dir = tmp.path();
    const std::string bytes = session("top_moves.txt");
    tmp.write("TOP.LOG", bytes);
    const std::string cmd = "cd " + dir + " && HOME=" + dir + " XDG_CONFIG_HOME=" + dir +
                            " '" ROVA_BINARY "' --dump-titles TOP.LOG 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::vector<std::string> lines;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) lines.emplace_back(buf);
    EXPECT_EQ(pclose(p), 0);
    const auto at = line_starts(bytes);
    ASSERT_EQ(lines.size(), 12u);
    // The "## その他 ##" stretch from line 4 to the weather header on line 5,
    // and the news header on line 17, which ends at the mail header.
    EXPECT_EQ(lines[2], "3\t253\t0000\t4\t" + std::to_string(at[3]) + "\t" + std::to_string(at[4]) +
                            "\tPXA01234\t0\t0\t0\t## その他 ##\n");
    EXPECT_EQ(lines[8], "9\t131\t0000\t17\t" + std::to_string(at[16]) + "\t" + std::to_string(at[17]) +
                            "\tPXA01234\t0\t0\t0\t<<　ニュース　>>\n");
    EXPECT_EQ(lines[11].substr(0, 9), "12\t255\t00");
}

}  // namespace
}  // namespace rova::test
