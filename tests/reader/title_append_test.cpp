// title_append and its family: numbering, stretches, groups, IDs, the
// service context, the change byte, and running out of memory.
#include <cstring>

#include "reader/title_append.h"
#include "reader_test_util.h"

namespace rova::test {
namespace {

// Drives the append functions without reading a log: the tests set the reader's globals by hand,
// append, and then look at the linked list in title_store.
class TitleAppendTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        // The checks of file_no and of file_changed[1] depend on this file number.
        log_access.cur_file = 1;
    }
    // Appends at a position (line number = position / 10 here).
    int append_at(uint32_t pos, unsigned kind, const char* text, int32_t group_ref) {
        reader.cur_start = pos;
        reader.cur_line = static_cast<int32_t>(pos / 10);
        return title_append(kind, group_ref, text);
    }
};

TEST_F(TitleAppendTest, FillsTheRecordAndClosesThePreviousOne) {
    // title_count is still 0, so group_ref + 1 is 1, the number this header is about to get: it
    // names itself as its group.
    ASSERT_EQ(append_at(100, 130, "forum", title_store.title_count), 0);
    ASSERT_EQ(append_at(250, 4, "message", reader.group_ref), 0);
    auto v = records();
    ASSERT_EQ(v.size(), 2u);
    TitleInfo* a = title_info(v[0]);
    EXPECT_EQ(a->start_pos, 100u);
    EXPECT_EQ(a->end_pos, 250u);
    EXPECT_EQ(a->line_no, 11u);
    EXPECT_EQ(a->file_no, 1);
    EXPECT_EQ(v[0]->number, 1);
    TitleInfo* b = title_info(v[1]);
    // The last record stays open with end 0 until the next append supplies its own start as the
    // end, as 250 did for the first.
    EXPECT_EQ(b->end_pos, 0u);
    EXPECT_EQ(v[1]->number, 2);
    EXPECT_EQ(text_of(v[1]), "message");
    EXPECT_EQ(title_store.title_count, 2);
    EXPECT_EQ(title_store.view_first, v[0]);
    EXPECT_EQ(v[1]->prev, v[0]);
    // Only the lowest bit is checked; the others may hold anything.
    EXPECT_EQ(log_files.file_changed[1] & 1, 1);
}

TEST_F(TitleAppendTest, DeletedStretchAndSeparatorRules) {
    // A deleted stretch never starts a list.
    EXPECT_EQ(append_at(0, 127, "x", 0), 0);
    // The call returned 0 all the same, so success does not mean that a record was added.
    EXPECT_EQ(title_store.first_title, nullptr);

    ASSERT_EQ(append_at(10, 4, "one", 0), 0);
    ASSERT_EQ(append_at(20, 127, "ignored text", 0), 0);
    TitleRecord* hidden = title_store.last_title;
    EXPECT_EQ(hidden->kind, 127);
    EXPECT_EQ(hidden->flags, title_flag::hidden | title_flag::delete_mark);
    EXPECT_EQ(hidden->number, 0);
    EXPECT_EQ(title_info(hidden)->text[0], 0);
    // The hidden record is in the list but not in the count, so the next title gets number 2, not
    // 3.
    EXPECT_EQ(title_store.title_count, 1);
    ASSERT_EQ(append_at(30, 4, "two", 0), 0);
    EXPECT_EQ(title_store.last_title->number, 2);

    // Separators appear only while separators are switched on (flag 0).
    settings.separator_flag = 1;
    EXPECT_EQ(append_at(40, 254, "-", 0), 0);
    EXPECT_EQ(title_store.last_title->kind, 4);
    settings.separator_flag = 0;
    ASSERT_EQ(append_at(40, 254, "-", 0), 0);
    EXPECT_EQ(title_store.last_title->kind, 254);
}

// Numbers run from 1 in order of appending, and a reference is one less than the number it names.
// The walk goes back from the new record and ends at whichever comes first, a header or the named
// record; 99 names number 100, which does not exist, so there the header decides.
TEST_F(TitleAppendTest, GroupIsTheNearestHeaderOrTheReferencedRecord) {
    ASSERT_EQ(append_at(0, 4, "orphan", 5), 0);         // no header before it
    EXPECT_EQ(title_store.last_title->group, nullptr);
    ASSERT_EQ(title_append_header(139, "room"), 0);     // number 2, own group
    TitleRecord* room = title_store.last_title;
    EXPECT_EQ(room->group, room);
    ASSERT_EQ(append_at(20, 4, "in room", 99), 0);      // walk stops at the header
    EXPECT_EQ(title_store.last_title->group, room);
    ASSERT_EQ(append_at(30, 254, "sep", 99), 0);        // a separator is no header
    ASSERT_EQ(append_at(40, 4, "after sep", 99), 0);
    EXPECT_EQ(title_store.last_title->group, room);
    // group_ref + 1 names a record that is not a header: taken when met first.
    ASSERT_EQ(append_at(50, 4, "by number", 2), 0);     // record 3, met before the header
    EXPECT_EQ(text_of(title_store.last_title->group), "in room");
    // Reference 1 names record 2, the room, and the nearest header is the room too, so both rules
    // give the same group.
    reader.group_ref = 1;
    ASSERT_EQ(title_append_item(4, "item"), 0);
    EXPECT_EQ(title_store.last_title->group, room);
}

TEST_F(TitleAppendTest, IdIsTheCurrentIdOrID) {
    ASSERT_EQ(title_append_header(4, "anonymous"), 0);
    EXPECT_EQ(std::memcmp(title_info(title_store.last_title)->id, "ID\0\0\0\0\0\0", 8), 0);
    std::strcpy(reader.cur_id, "ABC01234");
    ASSERT_EQ(title_append_header(4, "signed"), 0);
    EXPECT_EQ(std::memcmp(title_info(title_store.last_title)->id, "ABC01234", 8), 0);
    // Copying XY over ABC01234 leaves 01234 behind the new zero in cur_id. Comparing all 8 bytes
    // shows that these remains do not get into the record.
    std::strcpy(reader.cur_id, "XY");
    ASSERT_EQ(title_append_header(4, "short"), 0);
    EXPECT_EQ(std::memcmp(title_info(title_store.last_title)->id, "XY\0\0\0\0\0\0", 8), 0);
}

// Rows that change the context start from a value other than the result, and rows that keep it
// start from 1 or 2, so a missing change and a wrong reset to 0 both show.
TEST_F(TitleAppendTest, ServiceContextFollowsTheKind) {
    struct Case {
        unsigned kind;
        int16_t before, after;
    } cases[] = {
        {129, 0, 2}, {130, 0, 1}, {139, 2, 1}, {157, 0, 1},
        {131, 1, 0}, {134, 1, 0}, {147, 2, 0}, {148, 1, 0}, {154, 1, 0}, {253, 2, 0},
        {4, 1, 1},   {138, 2, 2}, {128, 1, 1}, {255, 2, 2},
    };
    for (const Case& c : cases) {
        reader.service_context = c.before;
        ASSERT_EQ(title_append_header(c.kind, "t"), 0);
        EXPECT_EQ(reader.service_context, c.after) << "kind " << c.kind;
    }
}

TEST_F(TitleAppendTest, BookkeepingOfTheReader) {
    long shown = -1;
    // A lambda without captures cannot use the local shown, but it can use a static, which carries
    // its address.
    static long* counter;
    counter = &shown;
    ui_hooks.status_counter = [](long n) { *counter = n; };
    // These starting values differ from the expected ones, so each check proves that the append
    // wrote the field.
    reader.titles_wanted = 2;
    reader.title_lines = 50;
    reader.pending_command = 2;
    ASSERT_EQ(title_append_header(4, "a"), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(reader.titles_wanted, 1);
    EXPECT_EQ(reader.title_lines, 1);
    EXPECT_EQ(reader.pending_command, 0);
    ASSERT_EQ(title_append_header(127, ""), 0);  // a stretch is not a wanted title
    EXPECT_EQ(reader.titles_wanted, 1);
    ASSERT_EQ(title_append_header(4, "b"), 0);
    // The wanted count went from 2 to 1 with a and to 0 with b; this append finds it at 0.
    ASSERT_EQ(title_append_header(4, "c"), 0);
    EXPECT_EQ(reader.titles_wanted, 0);          // never below 0
}

TEST_F(TitleAppendTest, OnceAndTextCut) {
    ASSERT_EQ(title_append_once(154, "menu"), 0);
    ASSERT_EQ(title_append_once(154, "menu again"), 0);
    EXPECT_EQ(title_store.title_count, 1);
    // 77 single bytes and a double-byte character at bytes 77-78 fit; one
    // at 78-79 does not and is dropped whole.
    std::string fits = std::string(77, 'a') + sjis("あ") + "zz";
    std::string cut = std::string(78, 'a') + sjis("あ");
    ASSERT_EQ(title_append_once(4, fits.c_str()), 0);
    EXPECT_EQ(std::strlen(title_info(title_store.last_title)->text), 79u);
    // Not title_append_once here: the last title is already of kind 4, and a repeat would add
    // nothing.
    ASSERT_EQ(title_append_header(4, cut.c_str()), 0);
    EXPECT_EQ(std::string(title_info(title_store.last_title)->text), std::string(78, 'a'));
}

TEST_F(TitleAppendTest, NoMemoryIsReportedAndNothingIsLinked) {
    ASSERT_EQ(title_append_header(4, "kept"), 0);
    heap_set_limit(heap_in_use());
    int failed = 0;
    // Some appends may still succeed from memory already held, so the loop runs until the first
    // failure. Stopping there is also why exactly one message is expected.
    for (int i = 0; i < 200 && !failed; ++i) failed = title_append_header(4, "more");
    EXPECT_EQ(failed, -1);
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(sjis_to_utf8(messages()[0]), "メモリ獲得に失敗");
    // Every record in the list is whole and counted.
    int n = 0;
    // Number and position agree only because no deleted stretch, which has number 0, was appended
    // here.
    for (TitleRecord* r = title_store.first_title; r; r = r->next) EXPECT_EQ(r->number, ++n);
    EXPECT_EQ(n, title_store.title_count);
}

}  // namespace
}  // namespace rova::test
