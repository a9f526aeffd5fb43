// Title content loading: wrapping, backspaces, tabs, the "カ" filters, the
// line limit and memory exhaustion, and random bytes.
#include "reader/content.h"

#include "config/config_file.h"

#include <random>

#include "platform/sjis.h"
#include "reader_test_util.h"

namespace rova {
namespace {

using test::sjis;

// The message expected first when the heap limit is reached. It is held as raw bytes because
// MemoryRunsOut compares it with the recorded message without converting either.
const std::string kNoMemory = "\x83\x81\x83\x82\x83\x8A\x8A\x6C\x93\xBE\x82\xC9\x8E\xB8\x94\x73";

// Drives load_content() through the globals it works on: title() opens a log and lays one title
// over it, ka() sets the filters, and load() runs the loader and copies content_lines out. A test
// with several cases closes its log before the next title() opens another.
class ContentTest : public test::ReaderTest {
protected:
    // The loaded lines sit in a global table and would otherwise be carried into the next test.
    void TearDown() override {
        free_content_lines();
        ReaderTest::TearDown();
    }

    // Writes the log and makes one title over [start, end); end -1 is the
    // end of the file, 0 a title still being read (to the end of the file).
    TitleRecord* title(const std::string& bytes, uint16_t kind = title_kind::forum_message, uint32_t start = 0,
                       int64_t end = -1) {
        // The log is opened first, then given the same file number as the title below, so that the
        // title refers to the open file.
        open_log(bytes);
        log_access.cur_file = 1;
        TitleRecord* r = title_alloc(0);
        r->kind = kind;
        TitleInfo* info = title_info(r);
        info->file_no = 1;
        info->start_pos = start;
        // The 64-bit parameter keeps -1 apart from every 32-bit position. An end of 0 is passed on
        // unchanged, as it has a meaning of its own.
        info->end_pos = end < 0 ? static_cast<uint32_t>(bytes.size()) : static_cast<uint32_t>(end);
        return r;
    }

    // Loads rec and returns its lines, checking the table's layout.
    static std::vector<std::string> load(TitleRecord* rec, int for_display) {
        // Lines of an earlier load would spoil the check of the unused slots below.
        free_content_lines();
        // The result is one more than the number of lines, but 0 when there is nothing to load.
        // Cases that expect 0 therefore call load_content() directly.
        const int n = load_content(rec, for_display);
        std::vector<std::string> out;
        for (int i = 0; i < kContentSlots && content_lines[i]; ++i) out.emplace_back(content_lines[i]);
        EXPECT_EQ(n, static_cast<int>(out.size()) + 1);
        // The lines must be packed at the front: a pointer behind the first empty slot means that
        // dropping a line left a gap or a stale entry.
        for (size_t i = out.size(); i < kContentSlots; ++i) EXPECT_EQ(content_lines[i], nullptr);
        return out;
    }

    // Replaces the whole filter setup, so nothing is left from an earlier case. The first
    // character of an entry is its kind, the rest its pattern.
    static void ka(int mode, const std::vector<const char*>& entries) {
        settings_empty_tables();
        settings.ka_mode = static_cast<int16_t>(mode);
        int i = 0;
        for (const char* e : entries) settings.ka_lines[i++] = far_strdup(sjis(e).c_str());
        settings.ka_line_count = static_cast<int16_t>(i);
    }
};

// Expected lines spell LF as a backslash and an n. They have to pass through sjis() to equal
// loaded lines, which hold the byte itself.
std::vector<std::string> sj_lines(std::initializer_list<std::string> lines) {
    std::vector<std::string> v;
    for (const auto& l : lines) v.push_back(sjis(l));
    return v;
}

// Named by length, because the tests turn on the next free column: after a79 only column 80 is
// left, too little for a double-byte character, while after a78 it just fits.
const std::string a74(74, 'a'), a78(78, 'a'), a79(79, 'a'), a80(80, 'a');

TEST_F(ContentTest, WrapsBackspacesAndTabs) {
    // Control bytes are spelled with a doubled backslash and become bytes in sjis(). A real NUL in
    // the literal would end the std::string there and never reach the log.
    struct Row {
        const char* name;
        std::string log;
        int display;
        std::vector<std::string> lines;
    };
    // Ten TABs fill the 80 columns, so these rows count on stops eight columns apart. After 74
    // letters a TAB in the view runs from column 75 to the end and pushes "bc" to the next line;
    // in other loads it counts as one column and the line stays whole. An LF after 80 full columns
    // gets a line of its own. A double-byte character needs two BS to go.
    const std::vector<Row> rows = {
        {"a line of 80 bytes", a80 + "\\n", 0, {a80, "\\n"}},
        {"a double-byte character at column 80", a79 + "あ\\n", 0, {a79, "あ\\n"}},
        {"a double-byte character at column 79", a78 + "あ\\n", 0, {a78 + "あ", "\\n"}},
        {"a long line", std::string(200, 'a') + "\\n", 0, {a80, a80, std::string(40, 'a') + "\\n"}},
        {"a TAB at column 75 in the view", a74 + "\\tbc\\n", 1, {a74 + "\\t", "bc\\n"}},
        {"a TAB at column 75 elsewhere", a74 + "\\tbc\\n", 0, {a74 + "\\tbc\\n"}},
        {"TABs to the end keep the rest", "\\t\\t\\t\\t\\t\\t\\t\\t\\t\\tabc\\n", 1,
         {"\\t\\t\\t\\t\\t\\t\\t\\t\\t\\t", "abc\\n"}},
        {"BS erases the byte before", "abc\\bd\\n", 0, {"abd\\n"}},
        {"BS at column 1 is dropped", "\\bab\\n", 0, {"ab\\n"}},
        {"blank BS LF stays", "ab \\b\\n", 0, {"ab \\b\\n"}},
        {"a run of BS stops at column 1", "ab\\b\\b\\bc\\n", 0, {"c\\n"}},
        {"two BS erase a double-byte character", "aあ\\b\\bb\\n", 0, {"ab\\n"}},
        {"BS after a TAB at the start", "\\t\\b\\bx\\n", 1, {"x\\n"}},
        {"a kept BS never passes column 80", a79 + " \\b\\n", 0, {a79 + " ", "\\n"}},
        {"the last line gets its LF", "ab\\ncd", 0, {"ab\\n", "cd\\n"}},
        {"CR and NUL are not content", "a\\r\\0b\\r\\n", 0, {"ab\\n"}},
        {"a wrapped last line gets one LF", a79 + "あ", 0, {a79, "あ\\n"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TitleRecord* rec = title(sjis(r.log));
        std::vector<std::string> want;
        for (const auto& l : r.lines) want.push_back(sjis(l));
        EXPECT_EQ(load(rec, r.display), want);
        log_close();
    }
}

TEST_F(ContentTest, TheTitleStretch) {
    const std::string log = "one\ntwo\nthree\n";
    // The end is exclusive: "one" and its LF take bytes 0 to 3, so 4 to 8 is exactly the second
    // line.
    TitleRecord* rec = title(log, title_kind::forum_message, 4, 8);
    EXPECT_EQ(load(rec, 1), sj_lines({"two\\n"}));

    title_info(rec)->end_pos = 0;  // still being read: to the end of the file
    EXPECT_EQ(load(rec, 1), sj_lines({"two\\n", "three\\n"}));

    free_content_lines();  // every caller empties the table before it loads
    title_info(rec)->end_pos = 4;  // an empty stretch
    title_info(rec)->start_pos = 4;
    EXPECT_EQ(load_content(rec, 1), 0);

    title_info(rec)->start_pos = 400;  // the file shrank since the title was read
    title_info(rec)->end_pos = 420;
    // Both positions lie far behind the 14 bytes of the log, and the loader has to answer 0
    // instead of reading there.
    EXPECT_EQ(load_content(rec, 1), 0);
    EXPECT_EQ(load_content(nullptr, 1), 0);
}

TEST_F(ContentTest, KaFilters) {
    struct Row {
        const char* name;
        int mode;
        std::vector<const char*> entries;
        uint16_t kind;
        int display;
        std::string log;
        std::vector<std::string> lines;
    };
    const uint16_t msg = title_kind::forum_message, mail = title_kind::mail;
    // A '2' line waits for the line after it. In the "both stay" row the first "b" arrives as that
    // second line and is kept without being tested against "1b"; the next "b" is tested and goes.
    // After a '3' match the following lines move up, so the same index is tried again: both pairs
    // before "z" vanish. An '3' entry whose second line does not exist removes nothing.
    const std::vector<Row> rows = {
        {"'1' removes a line", 1, {"1--"}, msg, 0, "a\\n--x\\nb\\n", {"a\\n", "b\\n"}},
        {"ka_mode 0 ignores the entries", 0, {"1--"}, msg, 0, "a\\n--x\\nb\\n", {"a\\n", "--x\\n", "b\\n"}},
        {"an unknown kind is ignored", 1, {"9a"}, msg, 0, "a\\n", {"a\\n"}},
        {"'2' and a quote go together", 1, {"2From"}, msg, 0, "a\\nFrom x\\n＞q\\nb\\n", {"a\\n", "b\\n"}},
        {"'2' and a colon line go together", 1, {"2From"}, msg, 0, "From x\\n：q\\nb\\n", {"b\\n"}},
        {"'2' with another line: both stay, untested", 1, {"2From", "1b"}, msg, 0, "From x\\nb\\nb\\n",
         {"From x\\n", "b\\n"}},
        {"'2' as the last line", 1, {"2From"}, msg, 0, "a\\nFrom x\\n", {"a\\n"}},
        {"'3' with a line move removes two", 1, {"3--\\\\l=="}, msg, 0, "a\\n--1\\n==2\\nb\\n", {"a\\n", "b\\n"}},
        {"'3' cannot reach past the last line", 1, {"3--\\\\l=="}, msg, 0, "a\\n--1\\n", {"a\\n", "--1\\n"}},
        {"'3' tries again at the same place", 1, {"3--\\\\l=="}, msg, 0, "--1\\n==\\n--2\\n==\\nz\\n", {"z\\n"}},
        {"ka_mode 3 drops the room list of a message", 3, {}, msg, 0, "text\\n- 1 MES( 2)\\n－会議室一覧\\n",
         {"text\\n"}},
        {"ka_mode 3 keeps the first line", 3, {}, msg, 0, "－会議室\\n- MES(\\n", {"－会議室\\n"}},
        {"ka_mode 3 leaves other kinds alone", 3, {}, mail, 0, "text\\n－会議室\\n", {"text\\n", "－会議室\\n"}},
        {"ka_mode 2 drops trailing empty lines in the view", 2, {}, msg, 1, "a\\n\\nb\\n\\n\\n", {"a\\n", "\\n", "b\\n"}},
        {"... not in other loads", 2, {}, msg, 0, "a\\n\\n\\n", {"a\\n", "\\n", "\\n"}},
        {"... nor with ka_mode 1", 1, {}, msg, 1, "a\\n\\n\\n", {"a\\n", "\\n", "\\n"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        settings_empty_tables();
        ka(r.mode, r.entries);
        TitleRecord* rec = title(sjis(r.log), r.kind);
        std::vector<std::string> want;
        for (const auto& l : r.lines) want.push_back(sjis(l));
        EXPECT_EQ(load(rec, r.display), want);
        log_close();
    }
}

TEST_F(ContentTest, FiltersFromTheConfigurationFile) {
    // The example of the user guide, read by the configuration reader.
    const std::string cfg = sjis(
        "V1.80\n"
        "カ=2\n"
        "1----------------------------------------\n"
        "2発言者:\n"
        "3［広告］\\l\n"
        "\n");
    test::write_file(path("ROVA.CFG"), cfg);
    char cfg_path[260];
    std::snprintf(cfg_path, sizeof cfg_path, "%s", path("ROVA.CFG").c_str());
    // The rest is meaningless without the settings, so a failed read ends the test here.
    ASSERT_EQ(load_config(cfg_path, sizeof cfg_path), kConfigRead);
    ASSERT_EQ(settings.ka_mode, 2);
    TitleRecord* rec = title(sjis("本文\n"
                                  "----------------------------------------\n"
                                  "発言者:ABC\n"
                                  "＞引用\n"
                                  "［広告］お知らせ\n"
                                  "広告の二行目\n"
                                  "おわり\n"
                                  "\n"));
    // The '1' entry takes the dashes, the '2' entry the speaker line with the quote below it, and
    // the '3' entry the notice with whatever line follows, since its pattern has nothing after the
    // line move. The empty line at the end goes because ka_mode is 2 and this is a load for the
    // view.
    EXPECT_EQ(load(rec, 1), sj_lines({"本文\\n", "おわり\\n"}));
}

TEST_F(ContentTest, FiltersOnTheirOwn) {
    ka(1, {"1abc", "2ab", "3x{%2}\\\\ly"});
    EXPECT_EQ(match_line_filter("abcd"), 1);  // the first entry in table order wins
    EXPECT_EQ(match_line_filter("abx"), 2);
    EXPECT_EQ(match_line_filter("zz"), 0);
    TitleRecord* rec = title("q\nx12\ny\n");
    ka(0, {});  // load unfiltered, then ask the filters
    load(rec, 0);
    // Changing the filters leaves content_lines alone, so the lines loaded without filters can now
    // be tested by index.
    ka(1, {"3x{%2}\\\\ly"});
    EXPECT_EQ(match_multiline_filters(0), 0);
    // Index 1 holds "x12" and the line after it is "y", so the entry matches across both and gives
    // 2. Index 0 holds "q", where it cannot start.
    EXPECT_EQ(match_multiline_filters(1), 2);
    EXPECT_EQ(match_content_pattern("", 1), 0);  // an empty pattern never matches
    EXPECT_EQ(match_content_pattern("y\\n", 2), 0);  // no line after the last
}

TEST_F(ContentTest, NineHundredNinetyNineLines) {
    std::string log;
    char line[16];
    for (int i = 0; i < 1200; ++i) {
        std::snprintf(line, sizeof line, "L%04d\n", i);
        log += line;
    }
    TitleRecord* rec = title(log);
    auto lines = load(rec, 1);
    ASSERT_EQ(lines.size(), 999u);
    // Numbering starts at 0, so the last of 999 lines is L0998; the other 201 are left out without
    // an error.
    EXPECT_EQ(lines.back(), "L0998\n");

    // Dropped lines do not count: every other line filtered still gives 999.
    free_content_lines();
    log_close();
    std::string mixed;
    // Half of the 2400 lines are dropped, which leaves 1200, still more than the limit. If dropped
    // lines counted, only about half of the 999 would come back.
    for (int i = 0; i < 2400; ++i) mixed += (i % 2 ? "keep\n" : "-drop\n");
    ka(1, {"1-"});
    rec = title(mixed);
    lines = load(rec, 1);
    EXPECT_EQ(lines.size(), 999u);
    EXPECT_EQ(lines[998], "keep\n");
}

TEST_F(ContentTest, MemoryRunsOut) {
    std::string log;
    for (int i = 0; i < 100; ++i) log += "L" + std::to_string(1000 + i) + "\n";
    // A '2' line that could not be stored is not pending: the line before
    // it stays.
    ka(1, {"2L1009"});
    TitleRecord* rec = title(log);
    // Measured after the filter, the log and the title have taken their memory and while the line
    // table is empty, so the 63 bytes are left for lines alone. L1000 to L1008 use them up and
    // L1009, the line the '2' entry matches, finds no room.
    heap_set_limit(heap_in_use() + 7 * 9);  // nine lines of 6 bytes and a zero
    const auto lines = load(rec, 1);
    // A limit of 0 lifts the restriction, so the heap is usable again before anything else
    // allocates.
    heap_set_limit(0);
    EXPECT_EQ(lines, sj_lines({"L1000\\n", "L1001\\n", "L1002\\n", "L1003\\n", "L1004\\n", "L1005\\n", "L1006\\n",
                               "L1007\\n", "L1008\\n"}));
    ASSERT_FALSE(test::messages().empty());
    EXPECT_EQ(test::messages().front(), kNoMemory);
}

// Display columns of a content line as the loader counts them.
int columns(const std::string& line, bool display) {
    // A width below 1 counts as 1, which also keeps the modulo below from dividing by zero.
    const int tab = settings.tab_width < 1 ? 1 : settings.tab_width;
    // This is the column the next byte would take, counted from 1, so the width used is one less
    // at the end.
    int col = 1;
    for (size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<uint8_t>(line[i]);
        if (c == '\n') break;
        // The trail byte is skipped together with its lead byte. Read on its own it would be
        // counted a second time.
        if (sjis_pair_at(line.c_str(), static_cast<int>(i))) {
            col += 2;
            ++i;
        } else {
            ++col;
            // With stops every eight columns, a TAB at column 75 first moves to 76 and then on to
            // 81, where 80 divides evenly: the line is 80 columns wide.
            if (c == '\t' && display) {
                while ((col - 1) % tab != 0) ++col;
            }
        }
    }
    return col - 1;
}

TEST_F(ContentTest, RandomBytesLoadSafely) {
    // The fixed seed gives the same logs on every run, so the iteration number in a failure is
    // enough to find the case again.
    std::mt19937 rng(4242);
    // Values listed more than once are drawn more often.
    const uint8_t special[] = {0x00, 0x08, 0x08, 0x08, 0x09, 0x0A, 0x0A, 0x0D, 0x1A, ' ', 0x81, 0x82, 0x9F, 0xE0, 0xFC, 0x40, 0x7F, 0x80};
    for (int iter = 0; iter < 300; ++iter) {
        std::string log;
        const int len = static_cast<int>(rng() % 1500);
        for (int i = 0; i < len; ++i) {
            const unsigned r = rng() % 4;
            // A quarter of the bytes come from the table, a quarter are arbitrary and half are
            // small letters, so that the filters on a, b and c find lines to match.
            log += static_cast<char>(r == 0 ? special[rng() % sizeof special] : r == 1 ? rng() % 256 : 'a' + rng() % 26);
        }
        settings_empty_tables();
        const int mode = static_cast<int>(rng() % 4);
        ka(mode, {"1a", "2b", "3c{*5}\\\\l"});
        const int display = static_cast<int>(rng() % 2);
        TitleRecord* rec = title(log);
        const auto lines = load(rec, display);
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "iteration " << iter << " line " << i);
            const std::string& l = lines[i];
            // Stops at an empty line, because the size() - 1 below would wrap around.
            ASSERT_FALSE(l.empty());
            EXPECT_EQ(l.find('\0'), std::string::npos);
            const size_t lf = l.find('\n');
            // A line without LF is allowed, since a wrapped piece has none, but an LF may only be
            // the last byte.
            EXPECT_TRUE(lf == std::string::npos || lf == l.size() - 1);
            EXPECT_LE(columns(l, display != 0), 80);
        }
        // Unfiltered, the last line always ends with its LF.
        if (mode == 0 && !lines.empty()) {
            EXPECT_EQ(lines.back().back(), '\n');
        }
        // All 300 rounds share one fixture, so lines, title and log are released here instead of
        // piling up until TearDown().
        free_content_lines();
        title_free(rec);
        log_close();
    }
}

}  // namespace
}  // namespace rova
