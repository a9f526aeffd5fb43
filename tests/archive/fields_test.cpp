// Reading the header lines of messages for the exports: the date forms of
// the service's layouts, the year of a date that has none, and the author,
// subject and addressee of each layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/fields.h"
#include "platform/encoding.h"
#include "store/title_store.h"

namespace rova {
namespace {

// Feeds header lines written here as UTF-8, turned into Shift-JIS by sj, to the field readers and
// compares what they find with tables of expected values. The tests go from the parts to the
// whole: finding a date in a line, giving it a year, the day arithmetic, cutting text without
// splitting characters, and last parse_header_fields, which is checked on all of these together.
// Rows are independent of each other, and each check prints the row's line or name, so a failure
// in a loop shows which row it was.
std::string sj(const std::string& utf8) { return utf8_to_sjis(utf8); }

// Besides month 0, two more values mean "not in the line": year 0 for a date without a year, and
// -1 for a missing hour or second.
struct DateCase {
    const char* line;   // UTF-8
    int year, month, day, hour, minute, second;  // month 0: no date found
};

TEST(ScanDate, FormsOfTheServiceAndNearMisses) {
    const DateCase cases[] = {
        {"(03)  95/01/02 12:34", 1995, 1, 2, 12, 34, -1},                  // forum, second header line
        {"001  [95/01/02 12:00]  PXA01234  ﾀｲﾄﾙ", 1995, 1, 2, 12, 0, -1},   // home party
        {" 4    高橋　健          PXE07890    1995/03/13 09:00", 1995, 3, 13, 9, 0, -1},
        {"  1   03/12/95 メンテナンスのお知らせ", 1995, 3, 12, -1, 0, -1},  // notice: MM/DD/YY
        {"  1 * PXA01234  03/12     12 中古ワープロ", 0, 3, 12, -1, 0, -1},  // board: no year
        {"  1   03/12 09:00 円相場は小幅な動き", 0, 3, 12, 9, 0, -1},
        {"---/ Sent /---/ 03/12 21:05:33", 0, 3, 12, 21, 5, 33},
        {"05/01/02", 2005, 1, 2, -1, 0, -1},                               // years before 80 are 20YY
        {"001/003   PXA01234  山田太郎", 0, 0, 0, -1, 0, -1},               // message and total numbers
        {"95/02/30 12:00", 0, 0, 0, -1, 0, -1},                            // no such day, no other reading
        {"123/45/67", 0, 0, 0, -1, 0, -1},
        {"12/31 25:00", 0, 12, 31, -1, 0, -1},                             // the time is impossible, the date stays
        {"size 2048Bytes", 0, 0, 0, -1, 0, -1},
    };
    for (const DateCase& c : cases) {
        MessageDate d;
        const bool found = scan_date(sj(c.line), &d);
        EXPECT_EQ(found, c.month != 0) << c.line;
        // Without a date the other columns of the row are only filler, so nothing more is
        // compared.
        if (!found) continue;
        EXPECT_EQ(d.year, c.year) << c.line;
        EXPECT_EQ(d.month, c.month) << c.line;
        EXPECT_EQ(d.day, c.day) << c.line;
        EXPECT_EQ(d.hour, c.hour) << c.line;
        // A missing time is told by hour -1 alone. The minute in such rows is filler and must not
        // be compared.
        if (c.hour >= 0) {
            EXPECT_EQ(d.minute, c.minute) << c.line;
        }
        EXPECT_EQ(d.second, c.second) << c.line;
    }
}

// The year chosen is the latest one that does not put the date after the log-in day. With a log-in
// on 1995-01-02, 1/2 is still 1995, while 1/3 would lie a day ahead and so becomes 1994.
TEST(ScanDate, YearFromTheLogInDate) {
    const MessageDate login{1995, 1, 2, 12, 0};
    struct Case {
        int month, day, want;
    } cases[] = {{12, 28, 1994}, {1, 2, 1995}, {1, 1, 1995}, {1, 3, 1994}};
    for (const Case& c : cases) {
        MessageDate d{0, c.month, c.day};
        ASSERT_TRUE(complete_year(&d, login));
        EXPECT_EQ(d.year, c.want) << c.month << "/" << c.day;
    }
    MessageDate leap{0, 2, 29};
    EXPECT_FALSE(complete_year(&leap, MessageDate{1995, 3, 1})) << "no 29 February in 1995";
    MessageDate none{0, 3, 12};
    // A log-in date that is itself empty gives nothing to count from: the call fails and the year
    // stays 0.
    EXPECT_FALSE(complete_year(&none, MessageDate{}));
    EXPECT_EQ(none.year, 0);
}

// Weekdays count from Sunday as 0, so 1970-01-01, a Thursday, is 4. Second 0 of the epoch is 09:00
// because dates are given at +0900.
TEST(CivilDays, WeekdaysAndEpochInJapanTime) {
    EXPECT_EQ(weekday(1995, 1, 2), 1);   // a Monday
    EXPECT_EQ(weekday(2000, 2, 29), 2);  // a Tuesday
    EXPECT_EQ(weekday(1970, 1, 1), 4);
    const MessageDate e = date_from_epoch(0);
    EXPECT_EQ(e.year, 1970);
    EXPECT_EQ(e.hour, 9);
    // 1995-03-12 21:05:00 +0900
    const MessageDate d = date_from_epoch(795009900);
    EXPECT_EQ(d.year, 1995);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 12);
    EXPECT_EQ(d.hour, 21);
    EXPECT_EQ(d.minute, 5);
    // Day numbers count from 1970-01-01 as day 0; 9131 is 1995-01-01. The negative value makes
    // sure that days before the epoch survive the round trip too.
    for (int64_t days : {-1000, 0, 9131, 20000}) {
        int y, m, dd;
        civil_from_days(days, &y, &m, &dd);
        EXPECT_EQ(days_from_civil(y, m, dd), days);
    }
}

TEST(SjisText, SlicesKeepWholeCharactersAndTrimFullWidthBlanks) {
    const std::string s = sj("あいう");  // 6 bytes
    // The bounds are byte offsets, start and end. Byte 1 is the second half of あ, so the start
    // moves on to 2; an end of 5 would split う, so it moves back to 4. Bytes 2 and 3 are left,
    // which is い.
    EXPECT_EQ(sjis_slice(s, 1, 5), sj("い"));
    EXPECT_EQ(sjis_slice(s, 0, 100), s);
    EXPECT_EQ(sjis_slice(s, 6), "");
    EXPECT_EQ(trim_blanks(sj("　 題名　 ")), sj("題名"));
    EXPECT_EQ(trim_blanks(sj("　　")), "");
}

// One message as the parser gets it (kind, title, content lines) and the fields expected from it.
// The last three members have defaults, so only rows for sent or gateway mail need to give them.
struct FieldCase {
    const char* name;
    uint16_t kind;
    const char* title;
    std::vector<const char*> lines;
    const char* author;
    const char* subject;
    int year, month, day, hour;
    const char* to_id = "";
    bool outgoing = false;
    const char* from_line = "";
};

TEST(HeaderFields, EachLayout) {
    using namespace title_kind;
    // An empty title makes the parser rely on the content lines. Where both are given they can
    // differ on purpose: the mail titles say 03/11 without a year, and 1995 comes from the
    // content. A line that fits no layout leaves author and date empty and the whole title as the
    // subject.
    const FieldCase cases[] = {
        {"forum, date on the second line", forum_message, "001/003   PXA01234  山田太郎        　はじめまして",
         {"001/003   PXA01234  山田太郎        　はじめまして", "(03)  95/01/02 12:34", "本文"},
         "山田太郎", "はじめまして", 1995, 1, 2, 12},
        {"forum, date on the header line", forum_message, "",
         {"123/130   PXE07890  高橋　健     95/03/11 20:15  新型車両の試運転", "(03)                 1"},
         "高橋　健", "新型車両の試運転", 1995, 3, 11, 20},
        {"forum, wide header", forum_message, "",
         {"01234/01240 PXC00123  佐藤　一郎   95/03/12 19:30  Ｎゲージの線路配置", "(05)"},
         "佐藤　一郎", "Ｎゲージの線路配置", 1995, 3, 12, 19},
        {"forum, not a header layout", forum_message, "自由な題", {"自由な行"}, "", "自由な題", 0, 0, 0, -1},
        {"home party", hp_message, "", {"003  [95/01/02 12:20]  PXC09999  ﾀｲﾄﾙRe:00001"}, "", "ﾀｲﾄﾙRe:00001", 1995,
         1, 2, 12},
        {"mail read whole: the year from the content", mail,
         " 1  山田　花子        PXB05678  03/11 22:10  題名：例会の会場について",
         {"---/ MAIL No.1 /-----/ 1995/03/11 22:10 /----", " 1  山田　花子        PXB05678          95/03/11 22:10",
          "          題名：例会の会場について"},
         "山田　花子", "例会の会場について", 1995, 3, 11, 22},
        {"mail the user sent", mail, " 3  TO >　誠          PXD04567  03/13 08:15  題名：返事",
         {" 3  鈴木　誠          TO >PXD04567      95/03/13 08:15", "          題名：返事"}, "", "返事", 1995, 3, 13,
         8, "PXD04567", true},
        {"gateway mail", mail, " 5  Hanako Sato       hsato@ex  03/13 10:00  題名：Meeting",
         {" 5  INET GATE         INETGATE          95/03/13 10:00", "          題名：Meeting", "",
          "Date: Mon, 13 Mar 1995 10:00:00 +0900", "From: Hanako Sato <hsato@example.ac.jp>"},
         "Hanako Sato", "Meeting", 1995, 3, 13, 10, "", false, "Hanako Sato <hsato@example.ac.jp>"},
        {"board row", board_entry, "  1 * PXA01234  03/12     12 中古ワープロ譲ります",
         {"  1 * PXA01234  03/12     12 中古ワープロ譲ります"}, "", "中古ワープロ譲ります", 0, 3, 12, -1},
        {"news row", news_entry, "", {"   1  95/03/12 春の交通安全運動が始まる"}, "", "春の交通安全運動が始まる",
         1995, 3, 12, -1},
        {"information row without a date", info_service_entry, "", {"  2   鉄道運行情報"}, "", "鉄道運行情報", 0, 0,
         0, -1},
        {"own mail post", own_mail_post, "##　MAIL 発言　##TO:PXB05678   山田　花子  03/12 21:05  題名：例会の件",
         {"本文"}, "", "TO:PXB05678   山田　花子  03/12 21:05  題名：例会の件", 0, 3, 12, 21, "PXB05678", true},
    };
    for (const FieldCase& c : cases) {
        std::vector<std::string> lines;
        for (const char* l : c.lines) lines.push_back(sj(l));
        const std::string title = sj(c.title);
        // The ID handed in belongs to the other party of the message. For rows with to_id it is
        // the addressee; the others get a fixed ID, which must not turn up in f.to_id, as their
        // expected value is empty.
        const std::string id = c.to_id[0] ? c.to_id : "PXA01234";
        const HeaderFields f = parse_header_fields(c.kind, title, id, lines);
        EXPECT_EQ(sjis_to_utf8(f.author_name), c.author) << c.name;
        EXPECT_EQ(sjis_to_utf8(f.subject), c.subject) << c.name;
        EXPECT_EQ(f.date.year, c.year) << c.name;
        EXPECT_EQ(f.date.month, c.month) << c.name;
        EXPECT_EQ(f.date.day, c.day) << c.name;
        EXPECT_EQ(f.date.hour, c.hour) << c.name;
        EXPECT_EQ(f.to_id, c.to_id) << c.name;
        EXPECT_EQ(f.outgoing, c.outgoing) << c.name;
        EXPECT_EQ(f.from_line, c.from_line) << c.name;
    }
}

}  // namespace
}  // namespace rova
