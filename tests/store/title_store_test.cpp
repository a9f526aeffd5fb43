// The title store: block layouts, the free list, the reserve record, EMS
// pages and their mapping, release, and running out of memory.
#include "store/title_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "platform/ems.h"
#include "platform/env.h"
#include "platform/heap.h"

namespace rova {
namespace {

// Exercises the title store end to end against a simulated heap budget and EMS driver, both of
// which each test can shrink to force a failure. Every fixture test starts from default settings,
// no heap limit and an empty store, then calls setup(), which stores the two options and runs the
// start-up that makes the first block and sets one record aside as the reserve. Records then come
// from title_alloc, usually through append(), which links them into the global list. Expected
// counts are therefore one lower than the slots: a block of 83 yields 82 titles. TearDown resets
// the store and compares heap use with the base taken in SetUp, so a leaked block fails the test
// that made it.
class TitleStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings_reset();
        heap_set_limit(0);
        emm_reset(kEmsDefaultPages);
        title_store_reset();
        // Taken after the store is reset, so blocks left by an earlier test cannot hide in the
        // base and mask a leak.
        heap_base = heap_in_use();
    }
    void TearDown() override {
        title_store_reset();
        EXPECT_EQ(heap_in_use(), heap_base) << "title memory left on the heap";
        heap_set_limit(0);
        emm_reset(kEmsDefaultPages);
        settings_reset();
    }

    // Settings, then the start-up of title memory.
    int setup(int use_ems, int compact) {
        // Both options must be in place before title_memory_setup runs, because the slot count,
        // the record size and the choice of EMS follow from them.
        settings.use_ems = static_cast<int16_t>(use_ems);
        settings.compact_titles = static_cast<int16_t>(compact);
        return title_memory_setup();
    }

    // Appends a record at the end of the list, as the reader does.
    TitleRecord* append(uint16_t kind = title_kind::forum_message) {
        // A node comes back cleared, with a null next, so only prev and the neighbour's link need
        // setting here. On an empty list the view's first record is set as well. Numbers start at
        // 1 because the count is raised before it is stored.
        TitleRecord* r = title_alloc(0);
        if (!r) return nullptr;
        r->kind = kind;
        r->prev = title_store.last_title;
        if (title_store.last_title)
            title_store.last_title->next = r;
        else
            title_store.first_title = title_store.view_first = r;
        title_store.last_title = r;
        r->number = static_cast<uint16_t>(++title_store.title_count);
        return r;
    }

    // Heap bytes that one block costs. With EMS only the nodes are on the heap, since the data
    // part sits in an EMS page.
    std::size_t block_bytes(bool ems) const {
        return title_node_block_bytes() + (ems ? 0 : title_data_block_bytes());
    }

    std::size_t heap_base = 0;
};

std::string ems_name_of(uint16_t handle) {
    // Handle names are eight raw bytes without a terminator and may hold a zero, so the string is
    // built with an explicit length.
    char name[8];
    if (emm_get_name(handle, name) != kEmmOk) return "?";
    return std::string(name, 8);
}

// The handle name that a copy of the program with digit d uses.
void rova_name(char d, char out[8]) {
    // The digit is followed by one zero byte and two spaces, and all eight bytes count. A string
    // copy would stop at the zero, hence memcpy.
    const char name[8] = {'R', 'O', 'V', 'A', d, 0, ' ', ' '};
    std::memcpy(out, name, 8);
}

// ------------------------------------------------------------- layouts

struct LayoutCase {
    // One row per layout and memory kind. use_ems doubles as the page limit, which is why the test
    // can compare it with ems_page_limit directly.
    const char* name;
    int use_ems;
    int compact;
    uint16_t slots;
    uint16_t info_size;
    std::size_t data_bytes;
};

class LayoutTest : public TitleStoreTest,
                   public ::testing::WithParamInterface<LayoutCase> {};

// Fills blocks past two boundaries and reads everything back. With 83 slots n is 2 * 83 + 41 =
// 207, and with the reserve 208 records need a third block; with 141 slots it is 352 + 1 = 353,
// again three blocks.
TEST_P(LayoutTest, BlockSizesAndRecordsAcrossBlocks) {
    const LayoutCase& c = GetParam();
    const bool ems = c.use_ems != 0;
    ASSERT_EQ(setup(c.use_ems, c.compact), 0);
    EXPECT_EQ(title_store.block_slots, c.slots);
    EXPECT_EQ(title_store.info_size, c.info_size);
    EXPECT_EQ(title_data_block_bytes(), c.data_bytes);
    EXPECT_LE(c.data_bytes, kEmsPageBytes);
    EXPECT_EQ(title_store.ems_page_limit, c.use_ems);
    // Start-up made one block and took the reserve record from it.
    EXPECT_EQ(heap_in_use() - heap_base, block_bytes(ems));
    ASSERT_NE(title_store.reserve_title, nullptr);

    // Two and a half blocks of records, each with fields that tell it apart.
    const int n = 2 * c.slots + c.slots / 2;
    std::vector<TitleRecord*> recs;
    for (int i = 0; i < n; ++i) {
        TitleRecord* r = append();
        ASSERT_NE(r, nullptr) << i;
        TitleInfo* info = title_info(r);
        info->file_no = 1;
        info->start_pos = 1000u + i;
        info->end_pos = 2000u + i;
        info->line_no = 3000u + i;
        info->msg_no = 4000u + i;
        info->ref_no = 5000u + i;
        std::memcpy(info->id, "ABC12345", 8);
        // The zero-padded number makes every text about 70 bytes long, below the cut at 79 but
        // long enough that a record overlapping its neighbour would spoil it.
        char text[80];
        std::snprintf(text, sizeof text, "title %d %0*d", i, 60, i);
        title_set_text(r, text);
        // The compact layout has no saved text and returns null here. That matches the record
        // sizes: 196 - 116 = 80 bytes, the length used for this field.
        if (char* saved = title_saved_text(r)) std::snprintf(saved, 80, "saved %d", i);
        recs.push_back(r);
    }
    // Every record allocated so far, the reserve included, lives in 3 blocks.
    EXPECT_EQ(heap_in_use() - heap_base, 3 * block_bytes(ems));
    EXPECT_EQ(title_store.ems_pages, ems ? 3 : 0);

    // The reserve is slot 0 of the first block; the records that follow fill
    // it and the next blocks in slot order.
    for (int i = 0; i < n; ++i) {
        // Everything is shifted by one because of the reserve. Record i = 82 is the 84th
        // allocation, so it lands in slot 0 of block 1. The page field holds the block's page
        // number with EMS, but the slot number in ordinary memory.
        int slot = (i + 1) % c.slots;
        int block = (i + 1) / c.slots;
        EXPECT_EQ(recs[i]->page, ems ? block : slot) << i;
    }
    // Read back in an order that changes pages all the time.
    for (int k = 0; k < n; ++k) {
        // Alternates between the two ends: for n = 207 the order is 0, 206, 1, 205 and so on,
        // reaching each index once. With EMS this forces remapping, so a missed map shows up as
        // another record's values.
        int i = (k % 2) ? n - 1 - k / 2 : k / 2;
        TitleInfo* info = title_info(recs[i]);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->start_pos, 1000u + i);
        EXPECT_EQ(info->end_pos, 2000u + i);
        EXPECT_EQ(info->line_no, 3000u + i);
        EXPECT_EQ(info->msg_no, 4000u + i);
        EXPECT_EQ(info->ref_no, 5000u + i);
        EXPECT_EQ(std::string(info->id, 8), "ABC12345");
        char text[80];
        std::snprintf(text, sizeof text, "title %d %0*d", i, 60, i);
        EXPECT_STREQ(info->text, text);
        if (char* saved = title_saved_text(recs[i])) {
            std::snprintf(text, sizeof text, "saved %d", i);
            EXPECT_STREQ(saved, text);
        }
    }
    EXPECT_EQ(title_saved_text(recs[0]) == nullptr, c.compact != 0);
}

// Data sizes are slots times record size: 83 * 196 = 16268 and 141 * 116 = 16356. One more slot
// would give 16464 or 16472, over the 16384 bytes of an EMS page. The 7 in the last row shows that
// any nonzero value selects the compact layout.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTest,
    ::testing::Values(LayoutCase{"Normal", 0, 0, 83, 196, 16268},
                      LayoutCase{"Compact", 0, 1, 141, 116, 16356},
                      LayoutCase{"NormalEms", 999, 0, 83, 196, 16268},
                      LayoutCase{"CompactEms", 999, 7, 141, 116, 16356}),
    [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ free list

TEST_F(TitleStoreTest, AllocFreeAndPeek) {
    ASSERT_EQ(setup(0, 0), 0);
    TitleRecord* head = title_alloc(1);
    EXPECT_EQ(title_alloc(1), head) << "peek does not take the node";
    TitleRecord* a = title_alloc(0);
    EXPECT_EQ(a, head);

    // Dirty the record, give it back, and take it again: same node, clean.
    a->kind = 4;
    a->flags = title_flag::read | title_flag::tagged;
    a->number = 12;
    a->group = a;
    a->prev = a;
    // The info pointer may be written directly only after its page is mapped; the whole record is
    // then dirtied, so the later zero check covers every byte and not just the named fields.
    title_map(a);
    std::memset(a->info, 0x55, title_store.info_size);
    // Taken while a is still out, so it has to be a different node, and a becomes the head again
    // once it is freed.
    TitleRecord* b = title_alloc(0);
    title_free(a);
    std::size_t heap = heap_in_use();
    TitleRecord* again = title_alloc(0);
    EXPECT_EQ(again, a) << "the free list is reused last-in first-out";
    EXPECT_EQ(heap_in_use(), heap) << "no new block for a reused node";
    EXPECT_EQ(again->next, nullptr);
    EXPECT_EQ(again->prev, nullptr);
    EXPECT_EQ(again->kind, 0);
    EXPECT_EQ(again->flags, 0);
    EXPECT_EQ(again->number, 0);
    EXPECT_EQ(again->group, nullptr);
    const unsigned char* bytes = reinterpret_cast<unsigned char*>(title_info(again));
    for (int i = 0; i < title_store.info_size; ++i) ASSERT_EQ(bytes[i], 0) << i;
    EXPECT_NE(b, a);

    TitleRecord* free_head = title_store.free_titles;
    title_free(nullptr);
    EXPECT_EQ(title_store.free_titles, free_head);
}

// Removes the middle, last and first record in turn, because each case repairs different pointers.
// Freed nodes go to the head of the free list, so a, removed last, must be found there.
TEST_F(TitleStoreTest, ListHelpers) {
    ASSERT_EQ(setup(0, 0), 0);
    TitleRecord* a = append();
    TitleRecord* b = append();
    TitleRecord* c = append();
    TitleRecord* d = append();

    title_unlink_free(b);  // middle
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->prev, a);
    title_unlink_free(d);  // last
    EXPECT_EQ(title_store.last_title, c);
    EXPECT_EQ(c->next, nullptr);
    title_unlink_free(a);  // first, also the view's first
    EXPECT_EQ(title_store.first_title, c);
    EXPECT_EQ(title_store.view_first, c);
    EXPECT_EQ(c->prev, nullptr);
    EXPECT_EQ(title_store.free_titles, a);

    // Counted marks keep their counts, once per change.
    struct {
        uint16_t flag;
        int32_t* count;
    } marks[] = {{title_flag::selected, &title_store.selected_count},
                 {title_flag::delete_mark, &title_store.deleted_count},
                 {title_flag::tagged, &title_store.tagged_count}};
    for (auto& m : marks) {
        EXPECT_TRUE(title_set_mark(c, m.flag, true));
        // Setting a mark that is already set reports no change and must not count twice, or the
        // totals would drift from the records.
        EXPECT_FALSE(title_set_mark(c, m.flag, true));
        EXPECT_EQ(*m.count, 1);
        EXPECT_TRUE(title_set_mark(c, m.flag, false));
        EXPECT_EQ(*m.count, 0);
    }
    EXPECT_TRUE(title_set_mark(c, title_flag::read, true));
    // An exact comparison, so it also proves that the three counted marks were really cleared.
    EXPECT_EQ(c->flags, title_flag::read);

    title_free_all();
    EXPECT_EQ(title_store.first_title, nullptr);
    EXPECT_EQ(title_store.last_title, nullptr);
    EXPECT_EQ(title_store.title_count, 0);
    EXPECT_EQ(title_store.free_titles, c);
}

// ------------------------------------------------------------- release

TEST_F(TitleStoreTest, ReleaseGivesEverythingBack) {
    for (int use_ems : {0, 999}) {
        SCOPED_TRACE(use_ems);
        int handles = emm_handles_in_use();
        int total = 0, free_before = 0, free_now = 0;
        emm_page_counts(&total, &free_before);
        // Two loads in a row, as the file loop does them.
        for (int load = 0; load < 2; ++load) {
            ASSERT_EQ(setup(use_ems, 0), 0);
            // 200 titles plus the reserve exceed two blocks of 83 (166), so the release has three
            // blocks to give back.
            for (int i = 0; i < 200; ++i) ASSERT_NE(append(), nullptr);
            // This node is on neither the title list nor the free list. Walking those lists would
            // miss it, so memory has to be released by whole blocks.
            title_alloc(0);  // a record that never made it into the list
            if (use_ems) {
                // All pages belong to a single handle, however many blocks the load needed.
                EXPECT_EQ(emm_handles_in_use(), handles + 1);
            }
            title_free_all();
            release_titles();
            EXPECT_EQ(heap_in_use(), heap_base);
            EXPECT_EQ(title_store.node_blocks, nullptr);
            EXPECT_EQ(title_store.free_titles, nullptr);
            EXPECT_EQ(title_store.reserve_title, nullptr);
            EXPECT_EQ(title_store.ems_pages, 0);
            EXPECT_EQ(emm_handles_in_use(), handles);
            emm_page_counts(&total, &free_now);
            EXPECT_EQ(free_now, free_before);
        }
    }
}

// -------------------------------------------------------- EMS page limit

TEST_F(TitleStoreTest, EmsLimitOfThreePages) {
    ASSERT_EQ(setup(3, 0), 0);
    int made = 0;
    while (append()) ++made;
    // Three pages of 83, less the reserve record.
    EXPECT_EQ(made, 3 * 83 - 1);
    EXPECT_EQ(title_store.ems_pages, 3);
    EXPECT_EQ(title_alloc(0), nullptr);
    // Peeking needs a free node too, so it fails like a real allocation instead of returning
    // something unusable.
    EXPECT_EQ(title_alloc(1), nullptr);
    // The reader gives the reserve back for the end-of-data record.
    title_free(title_store.reserve_title);
    // Cleared because the node is back on the free list and is about to become the end record; a
    // kept pointer would name a record in use.
    title_store.reserve_title = nullptr;
    EXPECT_NE(append(title_kind::end_of_data), nullptr);
    EXPECT_EQ(title_alloc(0), nullptr);
}

TEST_F(TitleStoreTest, EmsLimit999IsNoLimit) {
    // 1100 pages keep the driver from being the limit. The reserve plus 83000 records is 83001,
    // one more than 1000 full pages hold, so page 1001 must be granted. title_alloc is called
    // directly since append() would overflow its 16-bit numbers.
    emm_reset(1100);
    ASSERT_EQ(setup(999, 0), 0);
    for (int i = 0; i < 1000 * 83; ++i) ASSERT_NE(title_alloc(0), nullptr) << i;
    EXPECT_EQ(title_store.ems_pages, 1001);
}

TEST_F(TitleStoreTest, EmsDriverOutOfPages) {
    emm_reset(2);
    ASSERT_EQ(setup(999, 0), 0);
    for (int i = 0; i < 2 * 83 - 1; ++i) ASSERT_NE(title_alloc(0), nullptr);
    // The node block is obtained before the driver refuses the third page, so heap use is noted
    // here to prove it is returned.
    std::size_t heap = heap_in_use();
    EXPECT_EQ(title_alloc(0), nullptr);
    EXPECT_EQ(heap_in_use(), heap) << "the node block of the failed block is given back";
    EXPECT_EQ(title_store.ems_pages, 2);
    EXPECT_EQ(title_store.ems_page_limit, 999) << "EMS stays on once it is in use";
}

// ------------------------------------------------- EMS falls back quietly

TEST_F(TitleStoreTest, NoEmsDriverFallsBackToOrdinaryMemory) {
    struct Case {
        const char* why;
        int pages;
        int taken_digits;  // copies of the program already running
    } cases[] = {{"no driver", 0, 0}, {"all ten names taken", 64, 10}};
    // Ten other programs use one page each, leaving 54 of 64 free, so the second case fails for
    // want of a name and not of pages. Start-up still succeeds in both cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        emm_reset(c.pages);
        for (int d = 0; d < c.taken_digits; ++d) {
            char name[8];
            rova_name(static_cast<char>('0' + d), name);
            ASSERT_EQ(emm_add_other_program(name, 1, nullptr), kEmmOk);
        }
        int handles = emm_handles_in_use();
        ASSERT_EQ(setup(5, 0), 0);
        EXPECT_EQ(title_store.ems_page_limit, 0);
        EXPECT_EQ(settings.use_ems, 0) << "the rest of the run uses ordinary memory";
        EXPECT_EQ(title_store.ems_handle, 0);
        EXPECT_EQ(emm_handles_in_use(), handles) << "a handle that could not be named is released";
        EXPECT_EQ(heap_in_use() - heap_base, block_bytes(false));
        // Together with the reserve this passes the first 83 slots, so the second block is checked
        // to come from ordinary memory as well.
        for (int i = 0; i < 100; ++i) ASSERT_NE(append(), nullptr);
        EXPECT_EQ(title_store.ems_pages, 0);
        title_store_reset();
    }
}

TEST_F(TitleStoreTest, EmsPagesFromEnvironment) {
    const char* old = env_get("ROVA_EMS_PAGES");
    // Copied at once, so restoring the variable does not depend on the old pointer surviving
    // env_set. The pointer itself is later used only to tell set from unset.
    std::string saved = old ? old : "";
    struct {
        const char* value;  // nullptr: unset
        bool present;
        int total;
    } cases[] = {{"0", false, 0}, {"3", true, 3}, {nullptr, true, 2048}, {"many", true, 2048}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        env_set("ROVA_EMS_PAGES", c.value);
        // This special argument makes the driver take its size from the variable. Unset and
        // unreadable values both give the default of 2048, while 0 means no driver at all.
        emm_reset(kEmsPagesFromEnvironment);
        EXPECT_EQ(ems_present(), c.present ? 1 : 0);
        int total = 0, free = 0;
        if (c.present) {
            ASSERT_EQ(emm_page_counts(&total, &free), kEmmOk);
            EXPECT_EQ(total, c.total);
        }
    }
    env_set("ROVA_EMS_PAGES", old ? saved.c_str() : nullptr);
}

// ---------------------------------------------------------- handle names

TEST_F(TitleStoreTest, HandleNameTakesTheFirstFreeDigit) {
    struct Case {
        std::vector<int> taken;
        char expected;
    } cases[] = {{{}, '0'}, {{0}, '1'}, {{0, 1, 3}, '2'}, {{1, 2}, '0'}, {{0, 1, 2, 3, 4, 5, 6, 7, 8}, '9'}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.expected));
        emm_reset(64);
        for (int d : c.taken) {
            char name[8];
            rova_name(static_cast<char>('0' + d), name);
            ASSERT_EQ(emm_add_other_program(name, 1, nullptr), kEmmOk);
        }
        // A handle that merely looks alike is another name.
        const char lookalike[8] = {'R', 'O', 'V', 'A', '0', 0, 0, 0};
        // Differs only in its last two bytes, zeros instead of spaces. Digit 0 must stay
        // available, so names have to be compared over all eight bytes.
        if (c.taken.empty()) {
            ASSERT_EQ(emm_add_other_program(lookalike, 1, nullptr), kEmmOk);
        }

        ASSERT_EQ(setup(999, 0), 0);
        ASSERT_NE(title_store.ems_handle, 0);
        char expected[8];
        rova_name(c.expected, expected);
        EXPECT_EQ(ems_name_of(title_store.ems_handle), std::string(expected, 8));
        title_store_reset();
    }
}

// ------------------------------------------------------------- mapping

TEST_F(TitleStoreTest, InfoWithoutMappingShowsAnotherPage) {
    ASSERT_EQ(setup(999, 0), 0);
    // a is slot 1 of page 0; b, 83 records later, slot 1 of page 1: the same
    // address in the page frame.
    TitleRecord* a = append();
    TitleRecord* filler = nullptr;
    // The fillers take slots 2 to 82 of page 0, which is 81 records, and then slot 0 of page 1, so
    // b lands in slot 1.
    for (int i = 0; i < 82; ++i) filler = append();
    TitleRecord* b = append();
    ASSERT_NE(filler, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->page, 0);
    ASSERT_EQ(b->page, 1);
    ASSERT_EQ(a->info, b->info);

    title_set_text(a, "first page");
    title_set_text(b, "second page");
    title_map(a);
    EXPECT_STREQ(a->info->text, "first page");
    title_map(b);
    EXPECT_STREQ(a->info->text, "second page") << "a's info read without title_map is stale";
    title_map(a);
    EXPECT_STREQ(a->info->text, "first page");
    title_map(b);
    EXPECT_STREQ(b->info->text, "second page") << "changes survive a remap";

    // A child program maps a page of its own and leaves it there; the store
    // still believes page 1 is mapped.
    uint16_t child = 0;
    ASSERT_EQ(emm_allocate(1, &child), kEmmOk);
    ASSERT_EQ(emm_map(child, 0, 0), kEmmOk);
    // The store compares the wanted page with current_page and skips the driver when they match,
    // so this call changes nothing. After running anything that may use EMS, title_mapping_unknown
    // must be called first.
    title_map(b);
    EXPECT_STRNE(b->info->text, "second page");
    title_mapping_unknown();
    EXPECT_EQ(title_store.current_page, kNoPageMapped);
    title_map(b);
    EXPECT_STREQ(b->info->text, "second page");
    // The child's page is gone with it; the store's pages were not touched.
    emm_deallocate(child);
    EXPECT_STREQ(title_info(a)->text, "first page");
}

TEST_F(TitleStoreTest, FailedMapIsNotAnAllocation) {
    ASSERT_EQ(setup(999, 0), 0);
    // Another page is needed for the record that follows the block.
    for (int i = 0; i < 82; ++i) ASSERT_NE(append(), nullptr);
    TitleRecord* last_of_page0 = title_store.last_title;
    title_set_text(last_of_page0, "keep me");
    ASSERT_NE(title_alloc(1), nullptr);  // page 1 is there, now mapped
    TitleRecord* head = title_store.free_titles;
    // The driver loses our handle's page: the map inside title_alloc fails.
    title_mapping_unknown();
    // Shrinking the handle to one page keeps page 0 but makes page 1 unmappable. The mapping was
    // forgotten just before, since a remembered page 1 would let the allocation go ahead without
    // asking the driver.
    ASSERT_EQ(emm_reallocate(title_store.ems_handle, 1), kEmmOk);
    EXPECT_EQ(title_alloc(0), nullptr);
    EXPECT_EQ(title_store.free_titles, head) << "the node stays free";
    EXPECT_EQ(title_map(head), -1);
    EXPECT_STREQ(title_info(last_of_page0)->text, "keep me") << "no zero-fill through the wrong page";
}

// ------------------------------------------------------- out of memory

TEST_F(TitleStoreTest, HeapBudgetAtStartUp) {
    // The block sizes depend on the layout, so the normal one is selected and the store reset
    // before they are read.
    const std::size_t block = [] {
        settings.compact_titles = 0;
        title_store_reset();
        return title_node_block_bytes() + title_data_block_bytes();
    }();
    const std::size_t node_only = title_node_block_bytes();
    struct Case {
        const char* name;
        int use_ems;
        std::size_t budget;
        int result;
    } cases[] = {
        {"nothing", 0, 100, -1},
        {"node block only", 0, node_only + 100, -1},
        {"one block", 0, block, 0},
        {"EMS: node block only", 999, node_only, 0},
        {"EMS: not even the node block", 999, node_only - 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit applies to total heap use, so the base is added to the budget.
        heap_set_limit(heap_base + c.budget);
        EXPECT_EQ(setup(c.use_ems, 0), c.result);
        if (c.result < 0) {
            EXPECT_EQ(title_store.node_blocks, nullptr);
            EXPECT_EQ(title_store.free_titles, nullptr);
            EXPECT_EQ(title_store.reserve_title, nullptr);
            EXPECT_EQ(title_store.ems_handle, 0);
            EXPECT_EQ(heap_in_use(), heap_base) << "a failed block leaves nothing behind";
        } else {
            EXPECT_NE(title_store.reserve_title, nullptr);
        }
        heap_set_limit(0);
        title_store_reset();
        settings_reset();
    }
}

TEST_F(TitleStoreTest, HeapRunsOutDuringALoad) {
    for (int use_ems : {0, 999}) {
        SCOPED_TRACE(use_ems);
        // Room for exactly one block (in EMS mode the heap holds only nodes).
        ASSERT_EQ(setup(use_ems, 1), 0);
        // Setting the limit to the present use forbids any further block while leaving the
        // existing one usable.
        heap_set_limit(heap_in_use());
        int made = 0;
        while (append()) ++made;
        EXPECT_EQ(made, 141 - 1);
        std::size_t heap = heap_in_use();
        EXPECT_EQ(title_alloc(0), nullptr);
        EXPECT_EQ(title_alloc(1), nullptr);
        EXPECT_EQ(heap_in_use(), heap);
        // The titles made so far are intact and the reserve still works.
        EXPECT_EQ(title_store.title_count, made);
        EXPECT_EQ(title_store.last_title->number, made);
        ASSERT_NE(title_store.reserve_title, nullptr);
        title_free(title_store.reserve_title);
        title_store.reserve_title = nullptr;
        TitleRecord* end = append(title_kind::end_of_data);
        ASSERT_NE(end, nullptr);
        // The end record takes the reserve's node and becomes number 141, directly after title
        // 140.
        EXPECT_EQ(end->prev->number, made);
        EXPECT_EQ(title_alloc(0), nullptr);
        heap_set_limit(0);
        title_store_reset();
        EXPECT_EQ(heap_in_use(), heap_base);
    }
}

// ---------------------------------------------------------- title texts

TEST(TitleText, CutAt79Or78) {
    // The cut is at 79 bytes unless that would split a double-byte character. A pair in bytes 78
    // and 79 is dropped whole, giving 78, while a pair in bytes 77 and 78 fits. Forty-five pairs
    // are cut to 39, also 78 bytes. A lone lead byte ending a 79-byte text stays, because nothing
    // needs cutting.
    const std::string a77(77, 'a'), a78(78, 'a'), a79(79, 'a');
    const std::string kan = "\x8a\xbf";  // one double-byte character
    struct {
        const char* name;
        std::string in;
        std::size_t len;
    } cases[] = {
        {"79 bytes stay whole", a79, 79},
        {"80 single bytes", a79 + "b", 79},
        {"pair at byte 78", a78 + kan, 78},
        {"pair ends at byte 78", a77 + kan + "x", 79},
        {"lone lead byte at 78", a78 + "\x8a", 79},
        {"all double-byte", [&] { std::string s; for (int i = 0; i < 45; ++i) s += kan; return s; }(), 78},
        {"short", "abc", 3},
        {"empty", "", 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        char out[80];
        // Filled with a visible letter so that a missing terminator would lengthen the result and
        // fail the comparison.
        std::memset(out, 'z', sizeof out);
        EXPECT_EQ(title_cut_text(out, c.in.c_str()), c.len);
        EXPECT_EQ(std::string(out), c.in.substr(0, c.len));
    }
}

TEST(TitleKinds, AreaHeaders) {
    struct {
        unsigned kind;
        // The values test both edges of the header range: 127 and 253 are outside, 128 and 252
        // inside.
        bool header;
    } cases[] = {{4, false}, {127, false}, {128, true}, {139, true}, {160, true},
                 {252, true}, {253, false}, {254, false}, {255, false}};
    for (auto& c : cases) EXPECT_EQ(title_kind_is_header(c.kind), c.header) << c.kind;
}

}  // namespace
}  // namespace rova
