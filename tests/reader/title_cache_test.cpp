// The reading driver's use of the title cache, through a stand-in for the
// cache file: a section is a list of lines, and records are made from full
// record lines the way the cache file format defines them.
#include <cstring>

#include "platform/text.h"
#include "reader/title_append.h"
#include "reader_test_util.h"

namespace rova::test {
namespace {

struct FakeSection {
    std::vector<std::string> lines;
    std::size_t at = 0;
    bool open = false;
    int closes = 0;
    int item_calls = 0;
};
FakeSection fake;

// An empty list of lines stands for a section that does not exist, reported as -1.
int fake_open(const char*) {
    if (fake.lines.empty()) return -1;
    fake.at = 0;
    fake.open = true;
    return 0;
}

// With `peek` set the line is copied but `at` stays, so the next read gives the same line again.
// Past the end the buffer becomes an empty string, so a caller never sees the previous line.
int fake_read_line(char* buf, int n, int peek) {
    if (fake.at >= fake.lines.size()) {
        buf[0] = 0;
        return -1;
    }
    std::snprintf(buf, static_cast<std::size_t>(n), "%s", fake.lines[fake.at].c_str());
    if (!peek) ++fake.at;
    return 0;
}

// kind,flags,number,start,end,group,depth,-line,id,msg,room,ref,text
int fake_read_record() {
    // Returns 0 for a record with more to come, 1 when the records end or the line is not a full
    // record, and -1 when no record could be allocated. The line is used up even when it does not
    // parse.
    if (fake.at >= fake.lines.size()) return 1;
    const std::string line = fake.lines[fake.at++];
    unsigned kind, flags, number, group, depth, room;
    unsigned long start, end, line_no, msg, ref;
    char id[9] = {};
    int used = 0;
    // The twelve conversions must all succeed; %n is not counted and gives the offset of the text,
    // which may itself hold commas. A short record such as "30" converts one field and is refused,
    // and so is a line with an empty id, because %8[^,] needs at least one character.
    if (std::sscanf(line.c_str(), "%x,%x,%x,%lx,%lx,%x,%x,-%lx,%8[^,],%lx,%x,%lx,%n", &kind, &flags, &number, &start,
                    &end, &group, &depth, &line_no, id, &msg, &room, &ref, &used) < 12)
        return 1;
    TitleRecord* rec = title_alloc(0);
    if (!rec) return -1;
    rec->kind = static_cast<uint16_t>(kind);
    rec->flags = static_cast<uint16_t>(flags);
    rec->number = static_cast<uint16_t>(number);
    TitleInfo* i = title_info(rec);
    // The record line carries no file number, so the title gets that of the current log file.
    i->file_no = static_cast<uint16_t>(log_access.cur_file);
    i->start_pos = static_cast<uint32_t>(start);
    i->end_pos = static_cast<uint32_t>(end);
    i->line_no = static_cast<uint32_t>(line_no);
    std::memcpy(i->id, id, std::strlen(id));
    i->msg_no = static_cast<uint32_t>(msg);
    i->room = static_cast<uint16_t>(room);
    i->ref_no = static_cast<uint32_t>(ref);
    title_cut_text(i->text, line.c_str() + used);
    // A title is its own group unless an earlier title has the group number. The search runs
    // backwards from the newest title and finds nothing of `rec`, which is not linked yet.
    rec->group = rec;
    for (TitleRecord* r = title_store.last_title; r && group != number; r = r->prev) {
        if (r->number == group) {
            rec->group = r;
            break;
        }
    }
    rec->prev = title_store.last_title;
    if (title_store.last_title)
        title_store.last_title->next = rec;
    else
        title_store.first_title = title_store.view_first = rec;
    title_store.last_title = rec;
    // A deleted stretch is linked into the list like the others but left out of the count.
    if (kind != title_kind::deleted_stretch) ++title_store.title_count;
    // The end record is linked and counted before the 1 is returned, so it is part of the rebuilt
    // list.
    return kind == title_kind::end_of_data ? 1 : 0;
}

void fake_close() {
    fake.open = false;
    ++fake.closes;
}

// Recognizer for a toy log format: "H " starts a header, "T " a title, and other lines are body
// text. The start position and line number are stored before the append, for every line.
int counting_items() {
    ++fake.item_calls;
    const char* l = reader.line_buf;
    reader.cur_start = reader.line_start;
    reader.cur_line = reader.line_index;
    if (std::strncmp(l, "H ", 2) == 0) {
        // Taken before the append, so the count does not yet include this header.
        reader.group_ref = title_store.title_count;
        return title_append_header(130, l + 2) < 0 ? kItemFailed : kItemHeader;
    }
    if (std::strncmp(l, "T ", 2) == 0) return title_append_item(4, l + 2) < 0 ? kItemFailed : kItemAppended;
    return kItemNone;
}

std::vector<std::string> dump() {
    std::vector<std::string> v;
    for (TitleRecord* r = title_store.first_title; r; r = r->next) {
        TitleInfo* i = title_info(r);
        char line[200];
        std::snprintf(line, sizeof line, "%u #%u f%x g%u L%u %u-%u %s", r->kind, r->number, r->flags,
                      r->group ? r->group->number : 0, i->line_no, i->start_pos, i->end_pos, i->text);
        v.push_back(line);
    }
    return v;
}

const std::string kLog = "H forum\r\nT a\r\nbody a\r\nT b\r\nbody b\r\nmore b\r\n";
const std::string kAdded = "T c\r\nbody c\r\n";

class TitleCacheTest : public ReaderTest {
protected:
    // The hooks are filled in after the base set-up, so that nothing done there can replace them.
    void SetUp() override {
        ReaderTest::SetUp();
        fake = FakeSection{};
        recognizers.item_line = counting_items;
        title_cache_source = {fake_open, fake_read_line, fake_read_record, fake_close};
        settings.read_tracking_mode = 3;
    }

    // Parses the log without the cache and returns what a fresh load gives.
    std::vector<std::string> fresh(const std::string& log) {
        // Mode 0 keeps the section out of this load. The dump is taken before the titles are
        // freed, and the call count is cleared so that a test counts only its own load.
        settings.read_tracking_mode = 0;
        open_log(log);
        read_titles(kTitleLimit, kReadSilent);
        auto d = dump();
        title_free_all();
        reader_reset();
        settings.read_tracking_mode = 3;
        fake.item_calls = 0;
        return d;
    }

    // The section a run would have saved for `log`, with `marks` ORed into
    // the flags of the records in order (record 0 is the forum header).
    std::vector<std::string> section_for(const std::string& log, std::vector<uint16_t> marks, bool full = true) {
        settings.read_tracking_mode = 0;
        open_log(log);
        read_titles(kTitleLimit, kReadSilent);
        std::vector<std::string> out;
        // The last title is the end record; the one before it supplies the check line, made of its
        // start position and the text found there. For kLog that is position 22, written as "*16,T
        // b".
        TitleRecord* before_end = title_store.last_title->prev;
        const uint32_t check = title_info(before_end)->start_pos;
        char text[81] = "";
        log_seek(check);
        log_gets(text, sizeof text);
        con_clean_line(text);
        char line[200];
        std::snprintf(line, sizeof line, "*%x,%s", check, text);
        out.push_back(line);
        std::size_t k = 0;
        for (TitleRecord* r = title_store.first_title; r; r = r->next, ++k) {
            TitleInfo* i = title_info(r);
            // Records beyond the end of `marks` get no extra flags, and the mask limits what is
            // written to the flag bits it contains.
            const unsigned flags = (r->flags | (k < marks.size() ? marks[k] : 0)) & 0x0F34;
            char id[9] = {};
            // The id is copied as eight bytes into a zeroed nine-byte buffer, so it ends properly
            // for %s even when all eight are used.
            std::memcpy(id, i->id, 8);
            // Full records can rebuild a title; short ones hold just the flags in hex, with ffff
            // in place of the flags for kind 255.
            if (full)
                std::snprintf(line, sizeof line, "%x,%x,%x,%x,%x,%x,%x,-%x,%s,%x,%x,%x,%s", r->kind, flags, r->number,
                              i->start_pos, i->end_pos, r->group->number, i->depth, i->line_no, id, i->msg_no, i->room,
                              i->ref_no, i->text);
            else
                std::snprintf(line, sizeof line, "%x", r->kind == 255 ? 0xffff : flags);
            out.push_back(line);
        }
        title_free_all();
        reader_reset();
        settings.read_tracking_mode = 3;
        fake.item_calls = 0;
        return out;
    }
};

TEST_F(TitleCacheTest, UnchangedLogIsRebuiltAndOnlyTheAddedPartParsed) {
    fake.lines = section_for(kLog, {0, title_flag::read, title_flag::tagged});
    const auto expect = fresh(kLog + kAdded);
    open_log(kLog + kAdded);
    read_titles(kTitleLimit, kReadGauge);
    EXPECT_EQ(reader.cache_mode, 0);
    EXPECT_EQ(fake.closes, 1);
    // Only "more b" and the added lines reach the recognizers: the last
    // cached title's first two lines are passed over.
    EXPECT_EQ(fake.item_calls, 3);
    // The saved end record must not remain in the middle: header, a, b, c and one new end record
    // make five. Titles a and b carry the saved marks, while the others must equal a fresh load.
    auto d = dump();
    ASSERT_EQ(d.size(), expect.size());
    EXPECT_EQ(d[0], expect[0]);
    EXPECT_EQ(d[1], "4 #2 f10 g1 L2 9-22 a");
    EXPECT_EQ(d[2], "4 #3 f20 g1 L4 22-43 b");
    EXPECT_EQ(d[3], expect[3]);
    EXPECT_EQ(d[4], expect[4]);
    EXPECT_EQ(title_store.tagged_count, 1);
    EXPECT_EQ(reader.reader_state, kReaderFinished);
}

TEST_F(TitleCacheTest, NothingAddedGoesStraightToTheEnd) {
    // Without marks the rebuilt titles have to match the fresh load in every dumped field.
    fake.lines = section_for(kLog, {});
    const auto expect = fresh(kLog);
    open_log(kLog);
    read_titles(kTitleLimit, kReadSilent);
    EXPECT_EQ(fake.item_calls, 0);
    EXPECT_EQ(dump(), expect);  // the end record keeps its line number
}

TEST_F(TitleCacheTest, ChangedLogIsParsedAndMarksComeBackByKindAndText) {
    fake.lines = section_for(kLog, {0, title_flag::read, title_flag::read | title_flag::tagged});
    // A title inserted at the top moves every position: the check line
    // fails. The new title is not in the section and must not use it up.
    const std::string changed = "T new\r\n" + kLog;
    // The seven added bytes put "ody a" at position 22, where the section's check line has "T b".
    open_log(changed);
    read_titles(kTitleLimit, kReadSilent);
    EXPECT_EQ(reader.cache_mode, 2);
    auto d = dump();
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0], "4 #1 f0 g1 L1 0-7 new");
    EXPECT_EQ(d[2], "4 #3 f10 g2 L3 16-29 a");
    EXPECT_EQ(d[3], "4 #4 f30 g2 L5 29-50 b");
    EXPECT_EQ(title_store.tagged_count, 1);
    EXPECT_EQ(fake.closes, 1);
}

TEST_F(TitleCacheTest, ShortRecordsGiveTheFlagsInOrder) {
    // The record lines are 0, 30, 10 and ffff, matched to titles by position alone. Title c comes
    // after them and stays unmarked.
    fake.lines = section_for(kLog, {0, title_flag::read | title_flag::tagged, title_flag::read}, false);
    open_log(kLog + kAdded);
    read_titles(kTitleLimit, kReadSilent);
    EXPECT_EQ(reader.cache_mode, 1);
    auto v = records();
    ASSERT_EQ(v.size(), 5u);
    EXPECT_EQ(v[1]->flags, title_flag::read | title_flag::tagged);
    EXPECT_EQ(v[2]->flags, title_flag::read);
    EXPECT_EQ(v[3]->flags, 0);  // "ffff" ended the flags
    EXPECT_EQ(title_store.tagged_count, 1);
}

TEST_F(TitleCacheTest, CacheSwitchedOffOrNotInUse) {
    // -m: the section is closed without being used.
    fake.lines = section_for(kLog, {0, title_flag::read});
    // The section marks title a as read, so its zero flags below show that the marks were not
    // used, and six recognizer calls mean that every line of kLog was parsed.
    run_options.option_flags = 1;
    open_log(kLog);
    read_titles(kTitleLimit, kReadSilent);
    EXPECT_EQ(fake.closes, 1);
    EXPECT_EQ(title_store.first_title->next->flags, 0);
    EXPECT_EQ(fake.item_calls, 6);

    // Modes below 3 never look for a section.
    title_free_all();
    // The log stays open for the second load, so it is only rewound. The section's lines are still
    // there to be found, which makes the zero close count meaningful.
    reader_reset();
    run_options.option_flags = 0;
    settings.read_tracking_mode = 2;
    fake.closes = 0;
    log_seek(0);
    read_titles(kTitleLimit, kReadSilent);
    EXPECT_EQ(fake.closes, 0);
    EXPECT_EQ(title_store.first_title->next->flags, 0);
}

}  // namespace
}  // namespace rova::test
