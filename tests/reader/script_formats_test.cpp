// Logs read by the records of a script file: conditions, the records' kinds,
// classes and groups, titles made from captures, aliases, the skip prefix,
// look-ahead lines, the script levels, and loads split over several calls.
//
// Scripts are written as UTF-8 and converted to Shift-JIS as they stand: a
// backslash in a script belongs to the pattern language, so scripts have no
// escapes of their own. Logs use the escapes of sjis().
#include <algorithm>
#include <cstring>

#include "config/script_file.h"
#include "platform/heap.h"
#include "reader/areas.h"
#include "reader/script_formats.h"
#include "reader/title_append.h"
#include "reader_test_util.h"

namespace rova::test {
namespace {

std::string read_fixture(const std::string& name) {
    std::ifstream in(std::string(ROVA_FIXTURES) + "/scripts/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string id_of(const TitleInfo* i) {
    char b[9];
    std::memcpy(b, i->id, 8);
    b[8] = 0;
    return sjis_to_utf8(b);
}

// kind #number fFLAGS gGROUP Lline id msg/ref/room text
std::vector<std::string> dump() {
    std::vector<std::string> v;
    for (TitleRecord* r = title_store.first_title; r; r = r->next) {
        TitleInfo* i = title_info(r);
        char line[300];
        std::snprintf(line, sizeof line, "%u #%u f%x g%u L%u %s %u/%u/%u %s", r->kind, r->number, r->flags,
                      r->group ? r->group->number : 0, i->line_no, id_of(i).c_str(), i->msg_no, i->ref_no,
                      i->room, sjis_to_utf8(i->text).c_str());
        v.push_back(line);
    }
    return v;
}

// The same without the line numbers and flags: what a title list shows.
std::vector<std::string> kinds_and_texts() {
    std::vector<std::string> v;
    for (TitleRecord* r = title_store.first_title; r; r = r->next)
        v.push_back(std::to_string(r->kind) + " " + sjis_to_utf8(title_info(r)->text));
    return v;
}

const std::string kEndOfData = "　　　　　　　　　　<<　データの終わり　>>";
std::string gap_line() {
    std::string s = "　";
    for (int i = 0; i < 37; ++i) s += "－";
    return s + "　";
}

class ScriptFormatTest : public ReaderTest {
protected:
    void TearDown() override {
        script_release();
        ReaderTest::TearDown();
    }

    // Loads a script (UTF-8) at the given level, as start-up does.
    void use_script(const std::string& text, int level = 1) {
        write_file(path("TEST.SCR"), utf8_to_sjis(text));
        run_options.script_level = static_cast<int16_t>(level);
        std::snprintf(run_options.script_path, sizeof run_options.script_path, "%s", path("TEST.SCR").c_str());
        ASSERT_EQ(load_script(0), 0);
        script_clear_text_vars();
    }

    // A whole load of the log (bytes as they stand).
    void load(const std::string& log) {
        title_free_all();
        reader_reset();
        if (script_work) script_clear_text_vars();
        open_log(log);
        read_titles(kTitleLimit, kReadSilent);
    }
};

// ------------------------------------------------------- a whole format

// The example of the user guide: a board log with a header that looks at
// the line after it, messages with and without comment references grouped
// under the board headers, a gap, a hidden stretch, merged chat lines, an
// alias, a text variable kept across lines and a skipped line.
const std::vector<std::string> kBoardTitles = {
    "140 #1 f200 g1 L2 ID 0/0/0 - HEAD(140)",
    "5 #2 f204 g1 L2 PXA01234 1/0/0  0001 山田     最初の話",
    "140 #3 f4 g3 L4 PXZ00001 0/0/1 << 雑談 >>",
    "5 #4 f204 g3 L6 PXA01234 12/0/0  0012 山田     春の話",
    "5 #5 f204 g3 L8 PXB05678 13/12/0  0013 鈴木     Re:春の話 ",
    "254 #6 f0 g3 L10 ID 0/0/0 " + gap_line(),
    "5 #7 f204 g3 L10 PXA01234 15/0/0  0015 山田     夏の話",
    "127 #0 f840 g0 L12 ID 0/0/0 ",
    "140 #8 f4 g8 L14  0/0/2 << 質問 >>",
    "5 #9 f204 g8 L15 PXC09999 3/0/0  0003 PXC09999 設定の質問",
    "7 #10 f4 g10 L16 PXB05678 0/0/0 チャット (質問)",
    "255 #11 f0 g11 L19 ID 0/0/0 " + kEndOfData,
};

TEST_F(ScriptFormatTest, BoardLogInOneLoad) {
    use_script(read_fixture("board.scr"));
    const std::string log = sjis(read_fixture("board.log"));
    load(log);
    EXPECT_EQ(dump(), kBoardTitles);
    // The merged chat title runs to the end of the log; the header that
    // looked ahead still holds its manager's line.
    const auto recs = records();
    EXPECT_EQ(title_info(recs[10])->end_pos, log.size());
    EXPECT_EQ(title_info(recs[2])->end_pos, log.find(sjis("#0012")));
    EXPECT_EQ(reader.line_count, 18);
}

TEST_F(ScriptFormatTest, BoardLogWithSeparatorsOffHasNoGap) {
    use_script(read_fixture("board.scr"));
    load(sjis(read_fixture("board.log")));
    auto want = kinds_and_texts();
    want.erase(want.begin() + 5);
    ASSERT_EQ(want[5].substr(0, 4), "5  0");
    settings.separator_flag = 1;
    load(sjis(read_fixture("board.log")));
    EXPECT_EQ(kinds_and_texts(), want);
}

// Reading in pieces (a screenful first, then in the background, broken off
// by keys) must give exactly the titles of one load, look-ahead lines and
// merged titles included.
int g_key_calls = 0;
bool every_third_check() { return ++g_key_calls % 3 == 0; }

TEST_F(ScriptFormatTest, LoadInSeveralCallsGivesTheSameTitles) {
    use_script(read_fixture("board.scr"));
    const std::string log = sjis(read_fixture("board.log"));
    for (int count : {1, 2, 3}) {
        SCOPED_TRACE(count);
        title_free_all();
        reader_reset();
        script_clear_text_vars();
        open_log(log);
        g_key_calls = 0;
        ui_hooks.key_waiting = every_third_check;
        read_titles(count, kReadGauge);
        for (int round = 0; round < 200 && reader.reader_state != kReaderFinished; ++round) {
            // Others read the log between calls.
            log_seek(static_cast<uint32_t>(round * 11 % log.size()));
            char buf[81];
            log_gets(buf, sizeof buf);
            read_titles(round % 2 ? count : kTitleLimit, round % 2 ? kReadSilent : kReadBackground);
        }
        EXPECT_EQ(reader.reader_state, kReaderFinished);
        EXPECT_EQ(dump(), kBoardTitles);
    }
}

// ------------------------------------------------- actions and templates

struct ActionCase {
    const char* name;
    const char* cond;
    const char* line;
    const char* action;
    const char* text;  // the title text
    const char* id = "";
    uint32_t msg = 0, ref = 0;
    unsigned count = 0;
};

TEST_F(ScriptFormatTest, ActionsMakeTheTitle) {
    const std::string x100(100, 'x'), x78(78, 'x');
    const std::string long_template = "T {" + x100 + "} I:$1";
    const std::string cut_pair = "T {" + x78 + "あ}";
    const ActionCase cases[] = {
        {"no action: the line", "M", "M line", "", "M line"},
        {"plain capture", "M {*8}", "M ab", "T {[$1]}", "[ab]"},
        {"filled to the width", "M {*8}", "M ab", "T {[&1]}", "[ab      ]"},
        {"alias", "M {&8}", "M PXA01234", "T {~1}", "山田"},
        {"alias filled", "M {&8}", "M PXA01234", "T {[^1]}", "[山田    ]"},
        {"no alias: the text", "M {&8}", "M PXQ00000", "T {~1}", "PXQ00000"},
        {"the line as a variable", "M", "M line", "T {<$0>}", "<M line>"},
        {"column", "M", "M", "T {a\\C10b}", "a         b"},
        {"column before the brace", "M", "M", "T {a\\C05}", "a    "},
        {"column already passed", "M", "M", "T {abcdef\\C03g}", "abcdefg"},
        {"right aligned", "M {%5}", "M 12", "T {\\R05$1|}", "   12|"},
        {"left aligned", "M {%5}", "M 12", "T {\\L05$1|}", "12   |"},
        {"aligned and cut", "M {*9}", "M abcdef", "T {\\R03$1|}", "abc|"},
        {"alignment after filling", "M {*6}", "M ab", "T {\\R04&1|}", "ab  |"},
        {"alignment cancelled", "M {%5}", "M 12", "T {\\R05x$1}", "x12"},
        {"C with 00", "M", "M", "T {\\C00z}", "Cz"},
        {"C with one digit", "M", "M", "T {\\C5z}", "Cz"},
        {"escaped bytes", "M", "M", "T {\\\\\\}\\$}", "\\}$"},
        {"percent is plain", "M", "M", "T {100%}", "100%"},
        {"79 bytes, the rest passed over", "M {%3}", "M 7", long_template.c_str(), nullptr, "", 7},
        {"a pair at byte 78 is cut", "M", "M", cut_pair.c_str(), nullptr},
        {"variables remapped", "{%2}-{%2}", "12-34", "X:21 T {$1/$2}", "34/12"},
        {"text variable with its width", "M {*6}", "M ab", "q:$1 T {[&q]}", "[ab    ]"},
        {"ID raw and through an alias", "M {&8}", "M PXA01234", "F:$1", "M PXA01234", "PXA01234"},
        {"ID alias", "M {&8}", "M PXA01234", "F:~1", "M PXA01234", "山田"},
        {"ID ends at a comma", "M {*20}", "M AB,CD", "F:$1", "M AB,CD", "AB"},
        {"ID at most 8 bytes", "M {*20}", "M ABCDEFGHIJ", "F:$1", "M ABCDEFGHIJ", "ABCDEFGH"},
        {"numbers", "M {*20}", "M No.00012345", "I:$1 C:$0 N:$1", "M No.00012345", "", 12, 12, 12},
        {"digits wherever they stand", "M {*20}", "M 12-34", "I:$1", "M 12-34", "", 1234},
        {"no digit", "M {*20}", "M abc", "I:$1", "M abc", "", 0},
        {"count keeps 16 bits", "M {%5}", "M 99999", "N:$1", "M 99999", "", 0, 0, 99999u & 0xffffu},
        {"number through an alias", "M {&8}", "M PXB05678", "I:%1", "M PXB05678", "", 42},
        {"commands cut short", "M {%3}", "M 5", "I:$", "M 5"},
        {"template without its brace", "M", "M", "T {abc", "abc"},
        {"template cut short", "M", "M line", "T:", "M line"},
        {"other characters passed over", "M {%3}", "M 5", ",, I:$1 ;; ", "M 5", "", 5},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.name);
        use_script(std::string("A PXA=山田\nA PXB05678=42\nT 5\nC ") + c.cond + "\nS " + c.action + "\n");
        load(sjis(std::string(c.line) + "\n"));
        const auto recs = records();
        ASSERT_EQ(recs.size(), 2u) << ::testing::PrintToString(dump());
        TitleInfo* i = title_info(recs[0]);
        std::string want = c.text ? c.text : "";
        if (!c.text) want = std::string(c.action).find("あ") != std::string::npos ? x78 : std::string(79, 'x');
        EXPECT_EQ(sjis_to_utf8(i->text), want);
        EXPECT_EQ(id_of(i), c.id);
        EXPECT_EQ(i->msg_no, c.msg);
        EXPECT_EQ(i->ref_no, c.ref);
        EXPECT_EQ(i->room, c.count);
        EXPECT_EQ(recs[0]->flags, title_flag::long_header);
        script_release();
    }
}

// ------------------------------------------------ records and conditions

struct FlowCase {
    const char* name;
    std::string script;
    std::string log;
    std::vector<std::string> titles;  // dump() without the end-of-data record
    int level = 1;
    bool separators_off = false;
};

TEST_F(ScriptFormatTest, RecordsAndConditions) {
    const std::string x150(150, 'x');
    const std::vector<FlowCase> cases = {
        {"one line escape looks ahead without taking the line",
         "T 5\nC A\\lB\nS\nT 6\nC B\nS\n", "A\nB\n",
         {"5 #1 f4 g1 L1  0/0/0 A", "6 #2 f4 g2 L2  0/0/0 B"}},
        {"two escapes take the second line and give back the third",
         "T 5\nC A\\lB\\lC\nS\nT 6\nC B\nS\nT 7\nC C\nS\n", "A\nB\nC\n",
         {"5 #1 f4 g1 L1  0/0/0 A", "7 #2 f4 g2 L3  0/0/0 C"}},
        {"a failed look-ahead puts everything back for the next record",
         "T 5\nC A\\lX\nS\nT 6\nC A\nS\nT 7\nC B\nS\n", "A\nB\n",
         {"6 #1 f4 g1 L1  0/0/0 A", "7 #2 f4 g2 L2  0/0/0 B"}},
        {"'\\n' needs the end of the line", "T 5\nC A\\nB\nS\nT 6\nC A\nS\n", "AB\nA\nB\n",
         {"6 #1 f4 g1 L1  0/0/0 AB", "5 #2 f4 g2 L2  0/0/0 A"}},
        {"the end of the file is an empty line", "T 5\nC A\\l\\n\nS\n", "x\nA\n",
         {"5 #1 f4 g1 L2  0/0/0 A"}},
        {"a record before any condition takes no line", "T 5\nS\nC B\nS\n", "A\nB\n",
         {"5 #1 f4 g1 L2  0/0/0 B"}},
        {"an empty condition takes every line", "T 5\nC \nS\n", "A\n\nB\n",
         {"5 #1 f4 g1 L1  0/0/0 A", "5 #2 f4 g2 L3  0/0/0 B"}},
        {"the first matching record wins", "T 5\nC A\nS\nT 6\nC A\nS\n", "A\n",
         {"5 #1 f4 g1 L1  0/0/0 A"}},
        {"class bits", "T 5,1\nC A\nS\nT 6,2\nC B\nS\nT 7,3\nC C\nS\n", "A\nB\nC\n",
         {"5 #1 f104 g1 L1  0/0/0 A", "6 #2 f204 g2 L2  0/0/0 B", "7 #3 f404 g3 L3  0/0/0 C"}},
        {"merged titles take the values of the later line", "T 5,10\nC M{%3} {&8}\nS I:$1 F:$2\n",
         "M1 PXA\nM2 PXB\n", {"5 #1 f204 g1 L1 PXB 2/0/0 M1 PXA"}},
        {"a gap ends a merge", "T 5,10\nC M{%3}\nS I:$1\n", "M1\nM3\n",
         {"5 #1 f204 g1 L1  1/0/0 M1", "254 #2 f0 g2 L2 ID 0/0/0 " + gap_line(), "5 #3 f204 g3 L2  3/0/0 M3"}},
        {"numbers going down make no gap", "T 5,3\nC M{%3}\nS I:$1\n", "M3\nM2\nM9\n",
         {"5 #1 f404 g1 L1  3/0/0 M3", "5 #2 f404 g2 L2  2/0/0 M2",
          "254 #3 f0 g3 L3 ID 0/0/0 " + gap_line(), "5 #4 f404 g4 L3  9/0/0 M9"}},
        {"the same header twice makes one", "T 140\nC ==\nS\n", "== x\nbody\n== x\n== y\n",
         {"140 #1 f4 g1 L1  0/0/0 == x", "140 #2 f4 g2 L4  0/0/0 == y"}},
        {"a group is not looked for behind another header",
         "T 150\nC H\nS\nT 140\nC G\nS\nT 5,1,140\nC M\nS\n", "G1\nM1\nM2\nH1\nM3\n",
         {"140 #1 f4 g1 L1  0/0/0 G1", "5 #2 f104 g1 L2  0/0/0 M1", "5 #3 f104 g1 L3  0/0/0 M2",
          "150 #4 f4 g4 L4  0/0/0 H1", "140 #5 f100 g5 L5 ID 0/0/0 - HEAD(140)", "5 #6 f104 g5 L5  0/0/0 M3"}},
        {"a hidden stretch", "T 5\nC M\nS\nT 127\nC --\nS\n", "M1\n--\nad\nM2\n",
         {"5 #1 f4 g1 L1  0/0/0 M1", "127 #0 f840 g0 L2 ID 0/0/0 ", "5 #2 f4 g2 L4  0/0/0 M2"}},
        {"no hidden stretch at the start", "T 127\nC --\nS\nT 5\nC M\nS\n", "--\nM1\n",
         {"5 #1 f4 g1 L2  0/0/0 M1"}},
        {"a separator record with separators off changes no other title",
         "T 5\nC M{%3}\nS I:$1\nT 254\nC --{%3}\nS I:$1\n", "M1\n--7\n",
         {"5 #1 f4 g1 L1  1/0/0 M1"}, 1, true},
        {"the skip prefix", "P ##\nT 5\nC #\nS\n", "## skipped\n# taken\n", {"5 #1 f4 g1 L2  0/0/0 # taken"}},
        {"records that never match", "T 5\nC zzz\nS\n", "A\nB\n", {}},
        {"a long line is one subject with -l", "T 5\nC {?99}{?51}END\nS\n", x150 + "END\n",
         {"5 #1 f4 g1 L1  0/0/0 " + std::string(79, 'x')}},
        {"and 80-byte pieces otherwise", "T 5\nC {?99}{?51}END\nS\n", x150 + "END\n", {}, 2},
    };
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(c.name);
        use_script(c.script, c.level);
        settings.separator_flag = c.separators_off;
        if (c.level == 2) {
            recognizers.area_line = [] { return kAreaPassOn; };
            recognizers.item_line = [] { return kItemNone; };
        }
        load(sjis(c.log));
        auto got = dump();
        if (!got.empty()) {
            EXPECT_EQ(got.back().substr(0, 4), "255 ");
            got.pop_back();
        }
        EXPECT_EQ(got, c.titles);
        script_release();
        recognizers_reset();
    }
}

// A look-ahead that read an 80-byte piece carrying a lead byte over to the
// next piece puts the carried byte back too: the line is read again whole.
TEST_F(ScriptFormatTest, FailedLookAheadRestoresACarriedByte) {
    use_script("T 5\nC S\\lNEVER\nS\nT 7\nC S\nS\nT 8\nC aaaa\nS\nT 6\nC あb\nS\n", 2);
    recognizers.area_line = [] { return kAreaPassOn; };
    recognizers.item_line = [] { return kItemNone; };
    load(sjis("S\n" + std::string(79, 'a') + "あb\n"));
    EXPECT_EQ(kinds_and_texts(),
              (std::vector<std::string>{"7 S", "8 " + std::string(79, 'a'), "6 あb", "255 " + kEndOfData}));
}

// ----------------------------------------------------------- the levels

// -L: the records first, then the service's own screens. A line that
// begins with the skip prefix goes on to the service's recognizers.
TEST_F(ScriptFormatTest, RecordsFirstThenTheServiceScreens) {
    std::ifstream in(std::string(ROVA_FIXTURES) + "/sessions/forum_visit.txt", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string session = ss.str();

    load(sjis(session));
    const auto plain = kinds_and_texts();
    ASSERT_GT(plain.size(), 5u);

    // A memo line of the user's own among the service's lines, and the
    // forum's GO command, which the script would take but for the prefix.
    use_script("P ＞GO\nT 5\nC ＞GO {&8}\nS T {GO $1}\nT 6\nC @@ {*40}\nS T {memo: $1}\n", 2);
    load(sjis(session + "@@ 覚え書き\n"));
    auto want = plain;
    want.insert(want.end() - 1, "6 memo: 覚え書き");
    EXPECT_EQ(kinds_and_texts(), want);

    // Without the prefix the record takes the command instead.
    script_release();
    use_script("T 5\nC ＞GO {&8}\nS T {GO $1}\n", 2);
    load(sjis(session));
    const auto taken = kinds_and_texts();
    EXPECT_NE(std::find(taken.begin(), taken.end(), "5 GO FMYS"), taken.end());
}

// -l and -L together: the records are not used and the service's
// recognizers see even the lines shorter than two bytes.
std::vector<std::string> g_seen;
int note_line() {
    g_seen.push_back(reader.line_buf);
    return kAreaPassOn;
}
int items_of_t() {
    reader.cur_start = reader.line_start;
    reader.cur_line = reader.line_index;
    if (std::strncmp(reader.line_buf, "T ", 2) != 0) return kItemNone;
    return title_append_item(4, reader.line_buf + 2) < 0 ? kItemFailed : kItemAppended;
}

TEST_F(ScriptFormatTest, BothOptionsLeaveTheRecordsUnused) {
    for (int level : {0, 3}) {
        SCOPED_TRACE(level);
        if (level) use_script("T 5\nC \nS T {script}\n", level);
        recognizers.area_line = note_line;
        recognizers.item_line = items_of_t;
        g_seen.clear();
        load("T a\nx\n\nT b\n");
        EXPECT_EQ(kinds_and_texts(), (std::vector<std::string>{"4 a", "4 b", "255 " + kEndOfData}));
        const std::vector<std::string> all = {"T a", "x", "", "T b"}, long_only = {"T a", "T b"};
        EXPECT_EQ(g_seen, level ? all : long_only);
    }
}

// ------------------------------------------------------------- failures

TEST_F(ScriptFormatTest, NoMemoryEndsTheLoadWithTheTitlesSoFar) {
    use_script("T 5,0,140\nC M\nS\n");
    std::string log;
    for (int i = 0; i < 400; ++i) log += "M" + std::to_string(i) + "\n";
    heap_set_limit(heap_in_use());
    load(log);
    heap_set_limit(0);
    ASSERT_FALSE(messages().empty());
    EXPECT_EQ(sjis_to_utf8(messages().front().c_str()), "メモリ獲得に失敗");
    EXPECT_EQ(reader.reader_state, kReaderFinished);
    const auto recs = records();
    ASSERT_GT(recs.size(), 3u);
    EXPECT_LT(recs.size(), 400u);
    EXPECT_EQ(recs.back()->kind, title_kind::end_of_data);
    EXPECT_EQ(recs.front()->kind, 140);  // the group header came first
}

// ---------------------------------------------- aliases and numbers

TEST_F(ScriptFormatTest, AliasesAndNumbers) {
    use_script("A PX=誰か\nA PXA=山田\nA =空\nA NO=\nA N=番号1-2\n");
    struct Case {
        const char* text;
        int mode;
        const char* out;
        uint32_t number;
    };
    const Case cases[] = {
        {"PXA01234", '~', "誰か", 0},   // table order: the first prefix wins
        {"PXA01234", '%', "誰か", 0},
        {"PXA01234", '^', "誰か", 0},
        {"PXA01234", '$', "PXA01234", 1234},  // other modes: no aliases
        {"No.00012345", '$', "No.00012345", 12},
        {"NO.7", '~', "番号1-2", 12},     // "NO=" had no value: its place went to "N"
        {"", '~', "", 0},
        {"x9y8z7w6v5u4", '$', "x9y8z7w6v5u4", 98765},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char out[kScriptVarCap + 1];
        alias_translate(out, utf8_to_sjis(c.text).c_str(), c.mode);
        EXPECT_EQ(sjis_to_utf8(out), c.out);
        std::snprintf(script_work->captures[0], sizeof script_work->captures[0], "%s", utf8_to_sjis(c.text).c_str());
        EXPECT_EQ(script_var_number('!', c.mode), c.number);  // any other character names the line
    }
    EXPECT_EQ(script_alias_count, 3);
}

}  // namespace
}  // namespace rova::test
