// Mail, own posts, billing, bulletin boards, news, notices, news flashes,
// clipboards, information services, member information and home-party
// entry lines, read from small session logs through the whole reader.
//
// The logs are in tests/fixtures/pages (UTF-8 with LF; each line gets CR LF
// and the text becomes Shift-JIS here). Every record of the store is
// checked against values worked out from the recognition rules: kind, line
// number, ID, message number, commented number, room, flags and text. Its
// start position must be the offset of its line in the converted log and
// its end position the start of the record after it, so a look-ahead that
// lost or gained a line shows up in every later record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reader/pages.h"
#include "reader_test_util.h"

namespace rova::test {
namespace {

struct Rec {
    int kind;
    int line;
    const char* id;
    uint32_t msg = 0;
    int room = 0;
    const char* text = "";
    uint16_t flags = 0;
    uint32_t ref = 0;
};

// A fixture of tests/fixtures/pages as the log a terminal program writes.
std::string page_log(const std::string& name) {
    std::ifstream in(std::string(ROVA_FIXTURES) + "/pages/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string crlf;
    for (char c : ss.str()) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return sjis(crlf);
}

// Offsets of the line starts (line n at [n - 1]); the last is the log's length.
std::vector<uint32_t> line_starts(const std::string& log) {
    std::vector<uint32_t> v{0};
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i] == '\n') v.push_back(static_cast<uint32_t>(i + 1));
    return v;
}

std::string id_of(const TitleInfo* i) { return sjis_to_utf8(std::string(i->id, strnlen(i->id, sizeof i->id))); }

const char* const kEndText = "　　　　　　　　　　<<　データの終わり　>>";

class PagesTest : public ReaderTest {
protected:
    // Loads the log and compares every record with want; the end-of-data
    // record closes the list at the end of the log, with end_id as its ID.
    void expect_load(const std::string& log, std::vector<Rec> want, const char* end_id = "ID") {
        open_log(log);
        read_titles(kTitleLimit, kReadSilent);
        const auto starts = line_starts(log);
        want.push_back({255, static_cast<int>(starts.size()), end_id, 0, 0, kEndText});
        const auto recs = records();
        ASSERT_EQ(recs.size(), want.size()) << dump();
        for (std::size_t k = 0; k < want.size(); ++k) {
            SCOPED_TRACE("record " + std::to_string(k + 1) + ": " + want[k].text);
            const Rec& w = want[k];
            TitleRecord* r = recs[k];
            const TitleInfo* i = title_info(r);
            EXPECT_EQ(r->number, k + 1);
            EXPECT_EQ(r->kind, w.kind);
            EXPECT_EQ(r->flags, w.flags);
            EXPECT_EQ(i->line_no, static_cast<uint32_t>(w.line));
            ASSERT_LE(static_cast<std::size_t>(w.line), starts.size());
            EXPECT_EQ(i->start_pos, starts[w.line - 1]);
            const uint32_t end = k + 1 < want.size() ? starts[want[k + 1].line - 1] : starts.back();
            EXPECT_EQ(i->end_pos, end);
            EXPECT_EQ(id_of(i), w.id);
            EXPECT_EQ(i->msg_no, w.msg);
            EXPECT_EQ(i->ref_no, w.ref);
            EXPECT_EQ(i->room, w.room);
            EXPECT_EQ(sjis_to_utf8(i->text), w.text);
        }
    }

    static std::string dump() {
        std::string s;
        for (TitleRecord* r : records()) {
            const TitleInfo* i = title_info(r);
            s += std::to_string(r->kind) + " L" + std::to_string(i->line_no) + " " + id_of(i) + " " +
                 std::to_string(i->msg_no) + " " + sjis_to_utf8(i->text) + "\n";
        }
        return s;
    }
};

// The three layouts of a mail list, the mails that came through the
// gateways (sender as "name <address>", as "address (name)", and a gateway
// mail without a "From: " line), a read mail after its separator line, and
// both forms of the absence notice.
TEST_F(PagesTest, MailListsReadMailsAndAbsenceNotices) {
    expect_load(page_log("mail.txt"),
                {
                    {129, 1, "ID", 0, 0, "<<　電子メール　>>  "},
                    // Short layout: the line and the subject from byte 10 of the next.
                    {3, 2, "PXB05678", 1, 0, " 1  山田　花子        PXB05678  03/12 21:05  題名：例会の件"},
                    // Long layout, brought into the short one.
                    {3, 4, "PXC00123", 2, 0, " 2  佐藤　一郎        PXC00123  03/12 21:30  題名：写真の件"},
                    // Long layout with ">" at byte 25: bytes 22-25 to byte 4, the ID after them.
                    {3, 6, "PXD04567", 3, 0, " 3  TO >　誠          PXD04567  03/13 08:15  題名：返事"},
                    // Widest layout: bytes 3-4 dropped, the subject from byte 12.
                    {3, 8, "PXE07890", 4, 0, " 4  高橋　健          PXE07890  03/13 09:00  題名：会報の件"},
                    // Gateway mails: the sender's name (17 bytes) and address (8).
                    {3, 10, "hsato@ex", 5, 0, " 5  Hanako Sato       hsato@ex  03/13 10:00  題名：Meeting"},
                    {3, 15, "ichiro@e", 6, 0, " 6  Ichiro Kato       ichiro@e  03/13 11:00  題名：Report"},
                    // No "From: " line where the sender should be: an ordinary mail.
                    {3, 20, "NETLINK1", 7, 0, " 7  ＮＥＴ連携        NETLINK1  03/13 12:00  題名：お知らせ"},
                    // A read mail: the title starts at the separator, the mail line after it.
                    {3, 26, "PXB05678", 1, 0, " 1  山田　花子        PXB05678  03/12 21:05  題名：例会の件"},
                    // Absence notices: the empty line is passed over, the text joins.
                    {27, 31, "PXF01234", 0, 0, "PXF01234不在通知：ただいま出張中です。３月２０日に戻ります。"},
                    {27, 34, "PXG05678", 0, 0, "PXG05678さんからの不在通知：会議のため不在です。"},
                },
                "PXB05678");  // the separator line named the current sender
}

// Own posts at the top level, in a home party, in a forum room and as mail,
// and the "---/ Sent " confirmation with its send date. The lines after each
// heading are read for the text only and examined again afterwards.
TEST_F(PagesTest, OwnPostsAndTheSentConfirmation) {
    expect_load(page_log("posts.txt"),
                {
                    {154, 1, "ID", 0, 0, "<<　トップメニュー　>>"},
                    {28, 2, "ID", 0, 0, "##　発言　##みなさん、こんばんは。"},
                    {16, 5, "ID", 0, 0, "##　HP   発言　##ＫＥＮ：はじめまして"},
                    {130, 8, "FRAIL", 0, 0, "＜　架空鉄道フォーラム　＞  FRAIL"},
                    // Starts at the command that led to the heading.
                    {17, 9, "ID", 0, 0, "##　会議室発言　##新型車両の試運転を見てきました。"},
                    {129, 14, "ID", 0, 0, "<<　電子メール　>>  "},
                    // A mail post starts at its heading; the addressee is its ID.
                    {27, 16, "PXB05678", 0, 0, "##　MAIL 発言　##TO:PXB05678  題名：例会の件"},
                    // The line after the confirmation is passed over; the date is
                    // bytes 47-48 "/" 53-54 and 65-69 of the confirmation.
                    {27, 20, "PXB05678", 0, 0, "##　MAIL 発言　##TO:PXB05678   山田　花子  03/12 21:05  題名：例会の件"},
                });
}

// Monthly billing from the table header (the month of the row after it) and
// from the three-month table; daily billing from the daily-totals note, from
// a row of a new month and from a table header; rows of the month already
// shown and a header right after the note add nothing; the usage line names
// the billing header after the member.
TEST_F(PagesTest, BillingPages) {
    expect_load(page_log("billing.txt"),
                {
                    {135, 1, "PXA01234", 0, 0, "<<　課金情報　>>  PXA01234"},
                    {40, 3, "ID", 0, 0, "##  課金月別情報　## <95年03月分>"},
                    {40, 6, "ID", 0, 0, "##  課金月別情報　## <95年01月,94年12月,94年11月分>"},
                    {41, 7, "ID", 0, 0, "%  課金日別情報　% <03月分>"},
                    {41, 11, "ID", 0, 0, "%  課金日別情報　% <04月分>"},
                    {41, 12, "ID", 0, 0, "%  課金日別情報　% <05月分>"},
                });
}

// Bulletin-board rows (an entry is followed by an empty line or an indented
// one; a second text line makes it no entry), news rows (only with an empty
// line after them), notice rows, and both inside a forum.
TEST_F(PagesTest, BoardNewsAndNoticeRows) {
    expect_load(page_log("lists.txt"),
                {
                    {132, 1, "ID", 0, 0, "<<　掲示板　>>"},
                    {6, 2, "PXA01234", 1, 0, "  1 * PXA01234  03/12     12 中古ワープロ譲ります"},
                    {6, 4, "PXB05678", 2, 0, "  2 * PXB05678  03/12      3 合唱団員募集"},
                    {131, 8, "ID", 0, 0, "<<　ニュース　>>"},
                    {5, 9, "95/03/12", 1, 0, "   1  95/03/12 春の交通安全運動が始まる"},
                    {134, 13, "ID", 0, 0, "<<　お知らせ　>>"},
                    {11, 14, "03/12/95", 1, 0, "  1   03/12/95 メンテナンスのお知らせ"},
                    {130, 17, "FRAIL", 0, 0, "＜　架空鉄道フォーラム　＞  FRAIL"},
                    {144, 18, "FRAIL", 0, 0, "- FRAIL  BBS:掲示版"},
                    {25, 20, "PXD04567", 1, 0, "  1 * PXD04567  03/13      5 部品を探しています"},
                    {143, 22, "FRAIL", 0, 0, "- FRAIL  NEWS:お知らせ"},
                    {24, 22, "03/13/95", 1, 0, "  1   03/13/95 例会のお知らせ"},
                });
}

// A clipboard chosen from the news menu: its header comes before the first
// news-flash row only. A clipboard line makes its own header (its number
// written with one digit). Plain news flashes come under their own header.
TEST_F(PagesTest, NewsFlashesAndClipboards) {
    expect_load(page_log("flash.txt"),
                {
                    {154, 1, "ID", 0, 0, "<<　トップメニュー　>>"},
                    {158, 6, "ID", 0, 1, "- ｸﾘｯﾌﾟﾎﾞｰﾄﾞ(1) : 経済ニュース"},
                    {14, 6, "03/12 09", 1, 0, "  1   03/12 09:00 円相場は小幅な動き"},
                    {14, 8, "03/12 10", 2, 0, "  2   03/12 10:00 株価は続伸"},
                    {158, 10, "ID", 0, 2, "- ｸﾘｯﾌﾟﾎﾞｰﾄﾞ(2) : スポーツ"},
                    {14, 11, "03/12 11", 1, 0, "  1   03/12 11:00 開幕戦は雨で中止"},
                    {137, 13, "ID", 0, 0, "<<　ニュース速報　>>"},
                    {14, 14, "03/12 12", 1, 0, "  1   03/12 12:00 大雨洪水警報"},
                });
    EXPECT_EQ(reader.clip_no, 0);  // the news-flash heading ends the clipboard
}

// Information-service rows (an entry only when no text line follows), the
// member information of a profile command, and a home party's ID and title
// taken from the lines typed at its prompts, shown in its header.
TEST_F(PagesTest, InformationServicesMemberInformationAndHomePartyEntry) {
    expect_load(page_log("info.txt"),
                {
                    {148, 1, "ID", 0, 0, "<<　情報サービス　>>"},
                    {30, 2, "ID", 0, 0, "  1   天気予報"},
                    {29, 6, "PXH01234", 0, 0, "## 会員情報 ## ：PXH01234"},
                    {128, 13, "PXJ01234", 0, 0, " ☆ ＨＰ PXJ01234:鉄道写真の部屋へようこそ"},
                });
    EXPECT_EQ(reader.hp_mode, kHpModeNone);
}

// A gateway mail whose log ends before the sender's line is listed as an
// ordinary mail, and its last lines stay inside it.
TEST_F(PagesTest, GatewayMailAtTheEndOfTheLogIsAnOrdinaryMail) {
    expect_load(sjis("MAIL>\r\n 5  INET GATE         INETGATE          95/03/13 10:00\r\n"
                     "          題名：Meeting\r\n\r\n"),
                {
                    {129, 1, "ID", 0, 0, "<<　電子メール　>>  "},
                    {3, 2, "INETGATE", 5, 0, " 5  INET GATE         INETGATE  03/13 10:00  題名：Meeting"},
                });
}

// A row whose look-ahead meets the end of the file ends the load with the
// titles made so far; the end-of-data record stands at the end of the file.
TEST_F(PagesTest, EndOfFileInsideALookAheadEndsTheLoad) {
    struct Case {
        const char* name;
        const char* log;
        int header_kind;
    };
    const Case cases[] = {
        {"short mail", "MAIL>\n 1  山田　花子        PXB05678  03/12 21:05\n", 129},
        {"long mail", "MAIL>\n 2  佐藤　一郎        PXC00123          95/03/12 21:30\n", 129},
        {"absence notice", "MAIL>\nPXF01234不在通知：\n\n", 129},
        {"board row", "BBS>\n  1 * PXA01234  03/12     12 中古ワープロ譲ります\n", 132},
        {"news row", "NEWS>\n   1  95/03/12 春の交通安全運動が始まる\n", 131},
        {"monthly billing", "BILL>\n年/月   回数  時間 (分)     基本料金\n", 135},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        title_free_all();
        reader_reset();
        std::string text;
        for (const char* p = c.log; *p; ++p) {
            if (*p == '\n') text += '\r';
            text += *p;
        }
        const std::string log = sjis(text);
        open_log(log);
        read_titles(kTitleLimit, kReadSilent);
        const auto recs = records();
        ASSERT_EQ(recs.size(), 2u) << dump();
        EXPECT_EQ(recs[0]->kind, c.header_kind);
        EXPECT_EQ(recs[1]->kind, 255);
        EXPECT_EQ(title_info(recs[1])->start_pos, log.size());
        EXPECT_EQ(reader.reader_state, kReaderFinished);
    }
}

TEST(GatewaySender, NameAndAddressFromEitherEnd) {
    struct Case {
        const char* from;
        const char* name;
        const char* addr;
    };
    const Case cases[] = {
        {"From: Hanako Sato <hsato@example.ac.jp>", "Hanako Sato", "hsato@ex"},
        {"From: hsato@example.ac.jp (Hanako Sato)", "Hanako Sato", "hsato@ex"},
        {"From: postmaster@example.ac.jp", "postmaster@exampl", "postmast"},
        {"From: Hanako Sato <hsato", "Hanako Sato", ""},   // no closing ">"
        {"From: hsato (Hanako Sato", "", "hsato"},         // no closing ")"
        {"From: Yamada Taro Jiro Saburo <y@ex.jp>", "Yamada Taro Jiro ", "y@ex.jp"},
        // A double-byte character that would straddle byte 17 is left out.
        {"From: ＡＢＣＤＥＦＧＨＩ <x@y.jp>", "ＡＢＣＤＥＦＧＨ", "x@y.jp"},
        {"From: ", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        char name[18], addr[9];
        std::memset(name, 'x', sizeof name);
        std::memset(addr, 'x', sizeof addr);
        parse_gateway_sender(sjis(c.from).c_str(), name, addr);
        EXPECT_EQ(sjis_to_utf8(name), c.name);
        EXPECT_EQ(sjis_to_utf8(addr), c.addr);
    }
}

}  // namespace
}  // namespace rova::test
