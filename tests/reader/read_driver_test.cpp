// The reading loop, driven through a small test recognizer: "H name" lines
// make an area header, "T text" lines an item, "P" an item carrying the line
// before it. The built-in recognizers are not used here (they recognise
// nothing yet), except where that is the point.
#include <sys/stat.h>

#include <cstring>

#include "reader/line_reader.h"
#include "reader/title_append.h"
#include "reader_test_util.h"

namespace rova::test {
namespace {

// Stands in for the item recognizer. Position and line number are noted before any test, so a
// title starts at the line that made it; a "P!" item therefore starts at its own line although its
// text is that of the line before. A line that matches nothing stays part of the title above it.
int test_items() {
    const char* l = reader.line_buf;
    reader.cur_start = reader.line_start;
    reader.cur_line = reader.line_index;
    if (std::strncmp(l, "H ", 2) == 0) {
        // Must come before the append, which raises the count: with an empty list this gives 0,
        // the index of the header about to become record 1, and the items after it then show g1.
        reader.group_ref = title_store.title_count;
        return title_append_header(130, l + 2) < 0 ? kItemFailed : kItemHeader;
    }
    if (std::strncmp(l, "T ", 2) == 0) return title_append_item(4, l + 2) < 0 ? kItemFailed : kItemAppended;
    if (std::strcmp(l, "P!") == 0) return title_append_item(4, reader.prev_line) < 0 ? kItemFailed : kItemAppended;
    // Not a failure: only a negative result of an append gives kItemFailed, which ends the load.
    return kItemNone;
}

// One line per record: what a title list and the content loader rely on.
std::vector<std::string> dump() {
    std::vector<std::string> v;
    for (TitleRecord* r = title_store.first_title; r; r = r->next) {
        TitleInfo* i = title_info(r);
        char line[200];
        // A header belongs to its own group, so record 1 prints g1; 0 stands for a record without
        // a group.
        std::snprintf(line, sizeof line, "%u #%u f%x g%u L%u %u-%u file%u %s", r->kind, r->number, r->flags,
                      r->group ? r->group->number : 0, i->line_no, i->start_pos, i->end_pos, i->file_no,
                      sjis_to_utf8(i->text).c_str());
        v.push_back(line);
    }
    return v;
}

// Both ends are included. A line is 5 bytes up to 9 with the default prefix, 6 up to 99, 7 up to
// 999 and 8 up to 9999; the offsets expected below follow from that.
std::string numbered_lines(int from, int to, const char* prefix = "T ") {
    std::string s;
    for (int i = from; i <= to; ++i) s += prefix + std::to_string(i) + "\r\n";
    return s;
}

// The recognizer is set after the base class has done its work, so a test that wants another one
// assigns item_line again in its own body.
class ReadDriverTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        recognizers.item_line = test_items;
    }
};

TEST_F(ReadDriverTest, LoadMakesTitlesAndTheEndOfDataRecord) {
    const std::string log = "H forum\r\nT first\r\ntext of first\r\n\r\nT second\r\nlast line\r\n";
    open_log(log);
    read_titles(kTitleLimit, kReadSilent);
    EXPECT_EQ(reader.reader_state, kReaderFinished);
    EXPECT_EQ(dump(), (std::vector<std::string>{
                          "130 #1 f0 g1 L1 0-9 file1 forum",
                          "4 #2 f0 g1 L2 9-35 file1 first",
                          "4 #3 f0 g1 L5 35-56 file1 second",
                          "255 #4 f0 g4 L7 56-56 file1 　　　　　　　　　　<<　データの終わり　>>",
                      }));
    EXPECT_EQ(title_store.title_count, 4);
    EXPECT_EQ(title_store.reserve_title, nullptr);  // the end record was made from it
    // Finished: a further call does nothing.
    read_titles(kTitleLimit, kReadSilent);
    EXPECT_EQ(title_store.title_count, 4);
}

TEST_F(ReadDriverTest, LogWithoutTitlesGetsNoEndRecord) {
    recognizers_reset();  // the built-in recognizers find nothing yet
    open_log("H forum\r\nT first\r\n");
    read_titles(kTitleLimit, kReadGauge);
    EXPECT_EQ(title_store.title_count, 0);
    EXPECT_EQ(title_store.first_title, nullptr);
    // Without a title there is nothing to close, so the state never becomes finished. A loop that
    // waits for kReaderFinished would not end on such a log.
    EXPECT_EQ(reader.reader_state, kReaderReading);
    read_titles(kTitleLimit, kReadSilent);  // ends the same way
    EXPECT_EQ(title_store.first_title, nullptr);
    EXPECT_NE(title_store.reserve_title, nullptr);
}

// The count is the number of titles added by one call, not a total, and the header counts as one.
// The pieces of 5 and then 3 must add up to the same records as a single call.
TEST_F(ReadDriverTest, CountLimitsEachCallAndTheRestFollows) {
    const std::string log = "H a\r\n" + numbered_lines(1, 30) + "P!\r\n" + numbered_lines(31, 40);
    open_log(log);
    read_titles(kTitleLimit, kReadSilent);
    const auto whole = dump();

    title_free_all();
    reader_reset();
    open_log(log);
    read_titles(5, kReadSilent);
    EXPECT_EQ(title_store.title_count, 5);
    EXPECT_EQ(reader.reader_state, kReaderReading);
    while (reader.reader_state != kReaderFinished) read_titles(3, kReadSilent);
    EXPECT_EQ(dump(), whole);
}

// Background reading stops before a line when a key waits; meanwhile the
// content view reads elsewhere in the log; the next call goes on with the
// same line, so the result equals an uninterrupted load.
TEST_F(ReadDriverTest, BackgroundReadingStopsForAKeyAndResumesOnTheSameLine) {
    // The second "P!" takes a line of 150 bytes as its text, more than the 79 a title can hold.
    // The line before must therefore outlive an interruption between the two, or the resumed load
    // would give another title.
    const std::string log = "H a\r\n" + numbered_lines(1, 12) + "P!\r\n" + std::string(150, 'w') + "\r\nP!\r\n" +
                            numbered_lines(13, 20);
    open_log(log);
    read_titles(kTitleLimit, kReadSilent);
    const auto whole = dump();

    title_free_all();
    reader_reset();
    open_log(log);
    // Static because the hook is a lambda without captures, which cannot use ordinary locals. The
    // values survive from one round to the next, so calls is set to 0 for every stop_at.
    static int calls, stop_at;
    ui_hooks.key_waiting = [] { return ++calls % stop_at == 0; };
    // Starts at 2: with 1 a key would wait at every call, and no line would ever be read.
    for (stop_at = 2; stop_at < 9; ++stop_at) {
        SCOPED_TRACE(stop_at);
        title_free_all();
        reader_reset();
        calls = 0;
        // The log stays open between rounds, so its position has to be put back by hand.
        log_access.log_pos = 0;
        int rounds = 0;
        // The bound turns a load that makes no progress into a failed comparison instead of an
        // endless loop.
        while (reader.reader_state != kReaderFinished && ++rounds < 1000) {
            read_titles(kTitleLimit, kReadBackground);
            // Another reader moves the position and reads a few lines.
            ASSERT_EQ(log_seek(7), 0);
            // Offset 7 is in the middle of "T 1", which takes bytes 5 to 9, so the two reads leave
            // the log at a place the title reader did not choose. It has to return to its own
            // position by itself.
            char buf[81];
            log_gets(buf, sizeof buf);
            log_gets(buf, sizeof buf);
        }
        // At least two interruptions, otherwise the comparison would prove nothing about resuming.
        EXPECT_GE(rounds, 3);
        EXPECT_EQ(dump(), whole);
    }
}

TEST_F(ReadDriverTest, TitleOf999LinesIsContinued) {
    std::strcpy(reader.cur_id, "AUTHOR01");
    std::string log = "H room\r\nT long one\r\n";
    for (int i = 0; i < 2500; ++i) log += "body\r\n";
    open_log(log);
    // Number and flag are set on the title after it was appended. The recognizer never sees a line
    // for the continuations, so they can have these values only by copying them from the title
    // they continue.
    recognizers.item_line = [] {
        int r = test_items();
        if (r == kItemAppended) {
            title_info(title_store.last_title)->msg_no = 77;
            title_store.last_title->flags |= title_flag::long_header;
        }
        return r;
    };
    read_titles(kTitleLimit, kReadSilent);
    auto v = records();
    ASSERT_EQ(v.size(), 5u);  // header, the title and two continuations, end
    const uint32_t body0 = 8 + 12;  // where the body lines start, 6 bytes each
    for (int k = 1; k <= 3; ++k) {
        TitleInfo* i = title_info(v[k]);
        EXPECT_EQ(v[k]->kind, 4);
        EXPECT_EQ(text_of(v[k]), "long one");
        EXPECT_EQ(v[k]->flags, title_flag::long_header);
        EXPECT_EQ(v[k]->group, v[0]);
        EXPECT_EQ(i->msg_no, 77u);
        EXPECT_EQ(std::memcmp(i->id, "AUTHOR01", 8), 0);
        EXPECT_EQ(v[k]->number, k + 1);
        // The title covers lines 2-1000; a continuation counts its lines from
        // the one after its first, so the next starts 998 lines later.
        const uint32_t first_line = k == 1 ? 2 : k == 2 ? 1001 : 1999;
        EXPECT_EQ(i->line_no, first_line);
        if (k > 1) {
            // For the first continuation 20 + 6 * 998 = 6008, for the second 20 + 6 * 1996 =
            // 11996. The title itself is left out because it starts at its own line, before the
            // body.
            EXPECT_EQ(i->start_pos, body0 + 6 * (first_line - 3));
        }
    }
}

TEST_F(ReadDriverTest, ContinuationCountsAcrossBackgroundCalls) {
    std::string log = "T long\r\n";
    for (int i = 0; i < 2100; ++i) log += "body\r\n";
    open_log(log);
    read_titles(kTitleLimit, kReadSilent);
    const auto whole = dump();
    ASSERT_EQ(whole.size(), 4u);

    // A waiting key every few lines must not restart the line count of the
    // title being read.
    title_free_all();
    reader_reset();
    log_seek(0);
    static int calls;
    calls = 0;
    // If the count began again at each call, it would never get near 999 and the title would stay
    // in one piece.
    ui_hooks.key_waiting = [] { return ++calls % 7 == 0; };
    while (reader.reader_state != kReaderFinished) read_titles(kTitleLimit, kReadBackground);
    EXPECT_EQ(dump(), whole);
}

TEST_F(ReadDriverTest, SameLoadInExpandedMemory) {
    const std::string log = "H a\r\n" + numbered_lines(1, 400);
    open_log(log);
    read_titles(kTitleLimit, kReadSilent);
    const auto conventional = dump();

    title_free_all();
    // The order matters: the old list is given back first, then the store is reset and set up
    // under the new setting, and only then does the reader start over.
    settings.use_ems = kEmsNoLimit;
    title_store_reset();
    ASSERT_EQ(title_memory_setup(), 0);
    // Makes sure the second load really uses expanded memory; otherwise conventional memory would
    // be compared with itself.
    ASSERT_NE(title_store.ems_page_limit, 0);
    reader_reset();
    log_seek(0);
    read_titles(kTitleLimit, kReadSilent);
    EXPECT_GT(title_store.ems_pages, 3);
    EXPECT_EQ(dump(), conventional);
}

TEST_F(ReadDriverTest, TitleLimitEndsWithTheEndRecordAsTitle9999) {
    // There is no header, so record number, line number and text are the same figure for every
    // item.
    const std::string log = numbered_lines(1, 10050);
    open_log(log);
    read_titles(kTitleLimit, kReadSilent);
    EXPECT_EQ(reader.reader_state, kReaderFinished);
    EXPECT_EQ(title_store.title_count, kTitleLimit);
    TitleRecord* end = title_store.last_title;
    EXPECT_EQ(end->kind, title_kind::end_of_data);
    EXPECT_EQ(end->number, kTitleLimit);
    TitleRecord* last = end->prev;
    EXPECT_EQ(text_of(last), "9998");
    // The data ends where the dropped title 9999 began.
    const uint32_t t9999 = static_cast<uint32_t>(log.find("T 9999\r\n"));
    // The item that would have been 9999 gives its place to the end record. Its line starts at 45
    // + 540 + 6300 + 71992 = 78877, the lengths of the lines with one to four digits before it.
    EXPECT_EQ(title_info(last)->end_pos, t9999);
    EXPECT_EQ(title_info(end)->start_pos, t9999);
    EXPECT_EQ(title_info(end)->line_no, 9999u);
}

TEST_F(ReadDriverTest, OutOfMemoryKeepsWhatWasReadAndEndsTheLoad) {
    open_log(numbered_lines(1, 1000));
    // Room for one more block of records beyond the first.
    heap_set_limit(heap_in_use() + title_node_block_bytes() + title_data_block_bytes());
    read_titles(kTitleLimit, kReadSilent);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(sjis_to_utf8(messages()[0]), "メモリ獲得に失敗");
    EXPECT_EQ(reader.reader_state, kReaderFinished);
    const int slots = title_store.block_slots;
    EXPECT_EQ(title_store.title_count, 2 * slots);  // every slot, the end record included
    TitleRecord* end = title_store.last_title;
    EXPECT_EQ(end->kind, title_kind::end_of_data);
    // The end record takes the last slot, so one item fewer than there are slots is kept: with
    // blocks of 50 slots, the last item would be 99 and the end record number 100.
    EXPECT_EQ(text_of(end->prev), std::to_string(2 * slots - 1));
    EXPECT_EQ(title_info(end->prev)->end_pos, title_info(end)->start_pos);
    // Nothing more happens, and nothing is reported twice.
    read_titles(kTitleLimit, kReadBackground);
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(ReadDriverTest, WhatEachFormatLevelPassesOn) {
    struct Case {
        int16_t level;
        int script_calls, area_calls;
    } cases[] = {
        {0, 0, 1},  // service screens: lines shorter than 2 bytes are skipped
        {1, 3, 0},  // script records only
        {2, 3, 3},  // script first, then the service screens
        {3, 0, 3},  // service screens, short lines kept
    };
    static int script_calls, area_calls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        title_free_all();
        reader_reset();
        run_options.script_level = c.level;
        script_calls = area_calls = 0;
        // The comma expression counts the call and passes the line on. At level 2 this is what
        // lets the same line reach the service screens afterwards.
        recognizers.script_records = [] { return ++script_calls, kScriptPassOn; };
        recognizers.area_line = [] { return ++area_calls, kAreaPassOn; };
        // Three lines of 1, 0 and 2 bytes: level 0 passes on only "bb", while levels 2 and 3 pass
        // on all three.
        open_log("a\r\n\r\nbb\r\n");
        read_titles(kTitleLimit, kReadSilent);
        EXPECT_EQ(script_calls, c.script_calls);
        EXPECT_EQ(area_calls, c.area_calls);
    }
}

TEST_F(ReadDriverTest, ConsumedLinesAndFailuresOfTheRecognizers) {
    // The area recognizer is asked before the item recognizer. "T eaten" would make an item, but
    // being consumed it never gets that far; "STOP" ends the load, so "T three" is not read, yet
    // the list is still closed by an end record.
    recognizers.area_line = [] {
        if (std::strcmp(reader.line_buf, "T eaten") == 0) return kAreaConsumed;
        if (std::strcmp(reader.line_buf, "STOP") == 0) return kAreaFailed;
        return kAreaPassOn;
    };
    open_log("T one\r\nT eaten\r\nT two\r\nSTOP\r\nT three\r\n");
    read_titles(kTitleLimit, kReadSilent);
    auto v = records();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(text_of(v[1]), "two");
    EXPECT_EQ(v[2]->kind, title_kind::end_of_data);
    EXPECT_EQ(reader.reader_state, kReaderFinished);
}

TEST_F(ReadDriverTest, SkipPagingSkipsUpToThePrompt) {
    recognizers.area_line = [] {
        if (std::strcmp(reader.line_buf, "DLM") == 0) reader.skip_paging = 1;
        return kAreaPassOn;
    };
    open_log("T one\r\nDLM\r\nT hidden\r\nT hidden too\r\n \b\r\nT two\r\n");
    read_titles(kTitleLimit, kReadSilent);
    auto v = records();
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(text_of(v[0]), "one");
    EXPECT_EQ(text_of(v[1]), "two");
    EXPECT_EQ(title_info(v[1])->line_no, 6u);
    EXPECT_EQ(reader.skip_paging, 0);
}

TEST_F(ReadDriverTest, GaugeAndCounterFollowTheLoad) {
    static std::vector<std::string> seen;
    seen.clear();
    reader_ui.gauge_open = [](const char* t, bool esc) { seen.push_back(sjis_to_utf8(t) + (esc ? " esc" : "")); };
    reader_ui.gauge_update = [](long d, long t) { seen.push_back(std::to_string(d) + "/" + std::to_string(t)); };
    static long last_count;
    ui_hooks.status_counter = [](long n) { last_count = n; };
    const std::string log = numbered_lines(1, 450, "x ");
    // The extra 8 bytes are the line "T only" with its CR LF; they appear as + 8 in the totals
    // below.
    open_log(log + "T only\r\n");
    read_titles(kTitleLimit, kReadGauge);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), "ﾛｸﾞﾌｧｲﾙ読み込み処理中(" + std::to_string(log.size() + 8) + "Byte)");
    EXPECT_EQ(seen[1], std::to_string(log.find("x 201\r\n")) + "/" + std::to_string(log.size() + 8));
    EXPECT_EQ(seen.back(), "1/1");
    // The item and the end record; the 450 other lines make no title.
    EXPECT_EQ(last_count, 2);
}

TEST_F(ReadDriverTest, EnsureTitlesLoaded) {
    static int loaded_calls;
    loaded_calls = 0;
    reader_ui.titles_loaded = [] { ++loaded_calls; };
    open_log(numbered_lines(1, 50));
    read_titles(10, kReadSilent);
    ensure_titles_loaded(5);  // already there
    EXPECT_EQ(title_store.title_count, 10);
    // The argument is the total wanted, unlike the count of read_titles: 10 titles are there, so
    // 15 are added.
    ensure_titles_loaded(25);
    EXPECT_EQ(title_store.title_count, 25);
    ensure_titles_loaded(kTitleLimit);
    // 50 items and the end record; asking for more than the log holds simply reads to its end.
    EXPECT_EQ(title_store.title_count, 51);
    EXPECT_EQ(reader.reader_state, kReaderFinished);
    EXPECT_EQ(loaded_calls, 3);
}

TEST_F(ReadDriverTest, JunkBytesNeverBreakTheLoad) {
    recognizers.item_line = [] {
        reader.cur_start = reader.line_start;
        reader.cur_line = reader.line_index;
        return title_append_item(4, reader.line_buf) < 0 ? kItemFailed : kItemAppended;
    };
    std::string junk;
    uint32_t seed = 12345;
    for (int i = 0; i < 60000; ++i) {
        // Unsigned arithmetic wraps, so the fixed seed gives the same bytes on every run. About
        // two in three come from the short list, the rest can have any value.
        seed = seed * 1103515245 + 12345;
        const uint8_t pick[] = {0x00, 0x0D, 0x0A, 0x1A, 0x08, 0x82, 0x9F, 0xFC, 0x85, 0x40, 0x20};
        junk += static_cast<char>((seed >> 16) % 3 ? pick[(seed >> 8) % sizeof pick] : (seed >> 20) & 0xFF);
    }
    open_log(junk);
    // A small block makes lines and double-byte characters run across block boundaries again and
    // again.
    log_set_block_size(97);
    read_titles(kTitleLimit, kReadSilent);
    EXPECT_EQ(reader.reader_state, kReaderFinished);
    EXPECT_EQ(title_store.last_title->kind, title_kind::end_of_data);
    for (TitleRecord* r = title_store.first_title; r; r = r->next) {
        TitleInfo* i = title_info(r);
        EXPECT_LE(std::strlen(i->text), 79u);
        if (r->next) {
            // The records must cover the log without gap or overlap, whatever the bytes are.
            EXPECT_EQ(i->end_pos, title_info(r->next)->start_pos);
        }
    }
}

// ------------------------------------------------------------ several files

class MultiFileTest : public ReadDriverTest {
protected:
    // Files are numbered from 1 and must be added in ascending order, since the last n becomes the
    // count. Null bytes list a name without writing a file for it.
    void add_file(int n, const std::string& name, const std::string* bytes) {
        if (bytes) write_file(path(name), *bytes);
        log_files.file_list[n] = far_strdup(path(name).c_str());
        log_files.file_count = static_cast<int16_t>(n);
    }
};

TEST_F(MultiFileTest, StartMode8ReadsTheFollowingFilesIntoOneList) {
    const std::string one = "H one\r\nT a\r\nmore\r\n";
    const std::string three = "T c\r\nT d\r\n";
    add_file(1, "ONE.LOG", &one);
    add_file(2, "TWO.LOG", nullptr);  // cannot be opened
    // A directory of that name exists but cannot be opened as a log, even by root.
    ASSERT_EQ(mkdir(path("TWO.LOG").c_str(), 0755), 0);
    add_file(3, "THREE.LOG", &three);
    static int headers, file_shown;
    headers = file_shown = 0;
    reader_ui.draw_header = [] { ++headers; };
    reader_ui.show_file_number = [](int n) { file_shown = n; };

    settings.start_mode = 8;
    log_files.current_index = 1;
    ASSERT_EQ(log_open_file(1), 0);
    read_titles(kTitleLimit, kReadGauge);
    // Lines and positions start again in each file, while record numbers run on. The group runs on
    // too: the items of file 3 still belong to the header of file 1.
    EXPECT_EQ(dump(), (std::vector<std::string>{
                          "130 #1 f0 g1 L1 0-7 file1 one",
                          "4 #2 f0 g1 L2 7-18 file1 a",  // keeps the end of its own file
                          "4 #3 f0 g1 L1 0-5 file3 c",
                          "4 #4 f0 g1 L2 5-10 file3 d",
                          "255 #5 f0 g5 L3 10-10 file3 　　　　　　　　　　<<　データの終わり　>>",
                      }));
    EXPECT_EQ(log_files.current_index, 3);
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(file_shown, 3);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(sjis_to_utf8(messages()[0]), path("TWO.LOG") + "ﾌｧｲﾙがｵｰﾌﾟﾝできません。");
}

TEST_F(MultiFileTest, ResumeComesBackToTheFileBeingRead) {
    const std::string one = "T a\r\nT b\r\n";
    const std::string two = numbered_lines(1, 6);
    add_file(1, "ONE.LOG", &one);
    add_file(2, "TWO.LOG", &two);
    settings.start_mode = 8;
    log_files.current_index = 1;
    ASSERT_EQ(log_open_file(1), 0);
    read_titles(4, kReadSilent);  // stops inside file 2
    ASSERT_EQ(log_access.cur_file, 2);
    // The content view reads the first title, in file 1.
    ASSERT_EQ(title_seek(title_store.first_title, 0), 0);
    EXPECT_EQ(log_access.cur_file, 1);
    read_titles(kTitleLimit, kReadSilent);
    auto d = dump();
    ASSERT_EQ(d.size(), 9u);
    EXPECT_EQ(d[4], "4 #5 f0 g1 L3 10-15 file2 3");
    EXPECT_EQ(d[7], "4 #8 f0 g1 L6 25-30 file2 6");
}

TEST_F(MultiFileTest, WithoutStartMode8OnlyTheOpenFileIsRead) {
    const std::string one = "T a\r\n";
    const std::string two = "T b\r\n";
    add_file(1, "ONE.LOG", &one);
    add_file(2, "TWO.LOG", &two);
    log_files.current_index = 1;
    ASSERT_EQ(log_open_file(1), 0);
    read_titles(kTitleLimit, kReadSilent);
    // One item and the end record: the second file is in the list but is not touched.
    EXPECT_EQ(title_store.title_count, 2);
    EXPECT_EQ(log_files.current_index, 1);
}

}  // namespace
}  // namespace rova::test
