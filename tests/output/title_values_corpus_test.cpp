// The per-title values of every message header in the fixture logs and the
// demo log: each layout the recognizers accept gives the subject, the date,
// the time and the poster's name, whether or not its fields sit at the
// positions of the most common layout.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "output/templates.h"
#include "reader/content.h"
#include "reader/reader_test_util.h"
#include "fixture_file.h"

namespace rova::test {
namespace {

// A fixture as the program meets it: the session logs through their
// escapes, the pages with CR LF, both in Shift-JIS; the demo log as it is.
std::string fixture_log(const std::string& rel) {
    std::string text = read_fixture(rel);
    if (rel.find("DEMO") != std::string::npos) return text;
    if (rel.rfind("pages/", 0) == 0) {
        std::string crlf;
        for (char c : text) {
            if (c == '\n') crlf += '\r';
            crlf += c;
        }
        text = crlf;
    }
    return sjis(text);
}

class CorpusValuesTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        // The opening lines of a forum, as the session tests give them.
        settings.forum_lines[settings.forum_line_count++] = far_strdup(sjis("1　ＦＭ").c_str());
        settings.forum_lines[settings.forum_line_count++] = far_strdup(sjis("2/ようこそ.*フォーラム").c_str());
    }

    // "line: $s|$d|$j|$h" of every mail, forum message and home-party
    // message of the log (Shift-JIS bytes).
    std::vector<std::string> values(const std::string& log) {
        open_log(log);
        read_titles(kTitleLimit, kReadSilent);
        std::vector<std::string> out;
        for (TitleRecord* r : records()) {
            if (r->kind != title_kind::mail && r->kind != title_kind::forum_message && r->kind != title_kind::hp_message)
                continue;
            free_content_lines();
            load_content(r, 0);
            set_title_values(r);
            out.push_back(std::to_string(title_info(r)->line_no) + ": " +
                          sjis_to_utf8(Template("$s|$d|$j|$h").render()));
            free_content_lines();
        }
        return out;
    }
};

TEST_F(CorpusValuesTest, EveryHeaderLayout) {
    const struct {
        const char* log;
        std::vector<std::string> want;
    } logs[] = {
        // Short headers: the name, a full-width blank, the subject at 38; the
        // date and time one byte before their positions on the second line.
        {"sessions/forum_visit.txt",
         {
             "10: はじめまして|95/01/02|12:34|山田太郎",
             "14: Re:はじめまして|95/01/02|13:00|鈴木花子",
             "17: 別の話題|95/01/02|14:00|佐藤次郎",
             "20: Re:別の話題|95/01/02|14:10|鈴木花子",
             "25: 続き|95/01/02|15:10|鈴木花子",
         }},
        // Wide headers with the subject one byte before 39, and short ones.
        {"sessions/forum_paging.txt",
         {
             "10: ﾀｲﾄﾙ|95/01/02|12:34|山田太郎",
             "15: ﾀｲﾄﾙ2|95/01/02|12:40|鈴木花子",
             "19: ﾀｲﾄﾙ3|95/01/02|12:50|佐藤次郎",
             "24: 短い形式|95/01/02|13:00|山田太郎",
             "27: 別のフォーラム|95/01/02|13:10|鈴木花子",
         }},
        // The subject right after the ID, before 37; one shorter than 4 bytes.
        {"sessions/home_party.txt",
         {
             "10: ﾊｼﾞﾒﾏｼﾃ|95/01/02|12:00|",
             "12: ｺﾒﾝﾄ|95/01/02|12:10|",
             "14: ﾀｲﾄﾙRe:00001|95/01/02|12:20|",
             "17: ﾄﾋﾞ|95/01/02|12:30|",
         }},
        // A date without its year, the long layout with the label at 12, the
        // gateways ("Sender:" is no From line: both values are its text).
        {"pages/mail.txt",
         {
             "2: 例会の件|03/12|21:05|山田　花子",
             "4: 写真の件|95/03/12|21:30|佐藤　一郎",
             "6: 返事|95/03/13|08:15|鈴木　誠",
             "8: 会報の件|95/03/13|09:00|高橋　健",
             "10: Meeting|95/03/13|10:00|Hanako Sato",
             "15: Report|95/03/13|11:00|Ichiro Kato",
             "20: お知らせ|95/03/13|12:00|: nobody",
             "26: 例会の件|03/12|21:05|山田　花子",
         }},
        // The label at 10; forum headers with the date and time on the first
        // line and the subject after them.
        {"../../samples/DEMO.LOG",
         {
             "22: 例会の会場について|95/03/11|22:10|山田　花子",
             "24: Photo exhibition|95/03/12|08:15|",
             "27: 例会の会場について|95/03/11|22:10|山田　花子",
             "38: Photo exhibition|95/03/12|08:15|Mari Ito",
             "97: 新型車両の試運転|95/03/11|20:15|高橋　健",
             "105: Re:新型車両の試運転|95/03/11|21:02|山田　花子",
             "113: Re:新型車両の試運転|95/03/11|22:40|高橋　健",
             "121: 時刻表の改正|95/03/12|07:30|鈴木　誠",
             "129: Ｎゲージの線路配置|95/03/12|19:30|佐藤　一郎",
             "136: Re:Ｎゲージの線路配置|95/03/12|20:05|鈴木　誠",
             "168: トマトの苗|95/03/12|18:20|伊藤　直子",
             "175: Re:トマトの苗|95/03/12|19:45|中村　隆",
             "225: Re:Re:例会の会場について|95/03/13|23:05|山田　花子",
             "228: Re:Re:例会の会場について|95/03/13|23:05|山田　花子",
             "253: Re:時刻表の改正|95/03/13|22:50|山田　花子",
             "261: Re:Re:時刻表の改正|95/03/14|07:10|鈴木　誠",
         }},
    };
    for (const auto& l : logs) {
        SCOPED_TRACE(l.log);
        const std::vector<std::string> got = values(fixture_log(l.log));
        std::string all;
        for (const std::string& g : got) all += "  \"" + g + "\",\n";
        EXPECT_EQ(got, l.want) << all;
        reset_state<Layer::reader>();
        ASSERT_EQ(title_memory_setup(), 0);
    }
}

}  // namespace
}  // namespace rova::test
