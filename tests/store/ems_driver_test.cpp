// The expanded-memory driver stand-in that the title store runs on: page
// accounting, mapping by copy, and handle names.
#include "platform/ems.h"

#include <gtest/gtest.h>

#include <cstring>

namespace rova {
namespace {

// Exercises the driver through its status codes and its page frame, on a small pool of 8 pages
// that makes shortages easy to reach. The driver's state is global, so SetUp starts each test with
// a fresh pool and TearDown puts the default size back for whatever runs next in the same program.
class EmsDriverTest : public ::testing::Test {
protected:
    void SetUp() override { emm_reset(8); }
    void TearDown() override { emm_reset(kEmsDefaultPages); }

    // The address of a window, not of a fixed page: the bytes behind it change with the next
    // emm_map to that window.
    static uint8_t* physical(int p) {
        uint8_t* frame = nullptr;
        EXPECT_EQ(emm_page_frame(&frame), kEmmOk);
        return frame + p * kEmsPageBytes;
    }
    static int free_pages() {
        int total = 0, free = 0;
        emm_page_counts(&total, &free);
        return free;
    }
};

TEST_F(EmsDriverTest, PagesAreCountedAndRefusedWhenShort) {
    uint16_t a = 0, b = 0;
    EXPECT_EQ(emm_allocate(0, &a), kEmmZeroPages);
    // Nine is more than the 8 pages that exist, while the 4 asked for below are more than the 3
    // now free; allocation reports the two cases with different codes.
    EXPECT_EQ(emm_allocate(9, &a), kEmmNotEnoughPages);
    ASSERT_EQ(emm_allocate(5, &a), kEmmOk);
    EXPECT_EQ(free_pages(), 3);
    EXPECT_EQ(emm_allocate(4, &b), kEmmNoFreePages);
    EXPECT_EQ(emm_reallocate(a, 9), kEmmNoFreePages);
    ASSERT_EQ(emm_reallocate(a, 8), kEmmOk);
    EXPECT_EQ(free_pages(), 0);
    ASSERT_EQ(emm_reallocate(a, 2), kEmmOk);
    EXPECT_EQ(free_pages(), 6);
    // Logical pages count from 0, so after shrinking to 2 pages the valid numbers are 0 and 1.
    EXPECT_EQ(emm_map(a, 2, 0), kEmmBadLogicalPage);
    EXPECT_EQ(emm_map(a, 0, kEmsPhysicalPages), kEmmBadPhysicalPage);
    ASSERT_EQ(emm_deallocate(a), kEmmOk);
    EXPECT_EQ(free_pages(), 8);
    EXPECT_EQ(emm_map(a, 0, 0), kEmmBadHandle);
    EXPECT_EQ(emm_deallocate(a), kEmmBadHandle);
    EXPECT_EQ(emm_handles_in_use(), 0);
}

TEST_F(EmsDriverTest, MappingCopiesAndWritesBack) {
    uint16_t h = 0;
    ASSERT_EQ(emm_allocate(3, &h), kEmmOk);
    for (uint16_t page = 0; page < 3; ++page) {
        ASSERT_EQ(emm_map(h, page, 0), kEmmOk);
        // Fills page 0 with a, 1 with b and 2 with c, all through window 0, so each new mapping
        // has to save the page before it.
        std::memset(physical(0), 'a' + page, kEmsPageBytes);
    }
    // Page 2 is still in physical page 0. Showing page 0 in physical page 1
    // gives the bytes written back when page 0 left physical page 0.
    EXPECT_EQ(physical(0)[100], 'c');
    ASSERT_EQ(emm_map(h, 0, 1), kEmmOk);
    EXPECT_EQ(physical(1)[kEmsPageBytes - 1], 'a');
    ASSERT_EQ(emm_map(h, 1, 0), kEmmOk);
    EXPECT_EQ(physical(0)[0], 'b');
    ASSERT_EQ(emm_map(h, 2, 0), kEmmOk);
    EXPECT_EQ(physical(0)[0], 'c') << "page 2 was written back when page 1 came in";

    // Unmapping writes back as well; a page dropped by shrinking is not
    // written back anywhere.
    physical(0)[0] = 'Z';
    ASSERT_EQ(emm_map(h, kEmsUnmap, 0), kEmmOk);
    ASSERT_EQ(emm_map(h, 2, 0), kEmmOk);
    EXPECT_EQ(physical(0)[0], 'Z');
    // Page 2 is dropped while window 0 still shows it with the Z. Mapping page 1 there next pushes
    // that old content out; if it were written back, the regrown page 2 would show Z instead of 0.
    ASSERT_EQ(emm_reallocate(h, 2), kEmmOk);
    ASSERT_EQ(emm_reallocate(h, 3), kEmmOk);
    ASSERT_EQ(emm_map(h, 1, 0), kEmmOk);
    ASSERT_EQ(emm_map(h, 2, 0), kEmmOk);
    EXPECT_EQ(physical(0)[0], 0) << "a page grown anew starts empty";
}

TEST_F(EmsDriverTest, HandleNames) {
    // Names are 8 bytes padded with zeros and need no terminator, so they are compared by length.
    const char name[8] = {'E', 'D', 'I', 'T', 'O', 'R', 0, 0};
    uint16_t other = 0, mine = 0, found = 0;
    ASSERT_EQ(emm_add_other_program(name, 1, &other), kEmmOk);
    ASSERT_EQ(emm_allocate(1, &mine), kEmmOk);
    EXPECT_EQ(emm_set_name(mine, name), kEmmNameExists);
    ASSERT_EQ(emm_search_name(name, &found), kEmmOk);
    EXPECT_EQ(found, other);
    char got[8];
    ASSERT_EQ(emm_get_name(mine, got), kEmmOk);
    EXPECT_EQ(std::string(got, 8), std::string(8, '\0')) << "a new handle has no name";

    // Once the other program is gone, its name is free.
    ASSERT_EQ(emm_deallocate(other), kEmmOk);
    EXPECT_EQ(emm_search_name(name, &found), kEmmNameNotFound);
    ASSERT_EQ(emm_set_name(mine, name), kEmmOk);
    EXPECT_EQ(emm_add_other_program(name, 1, &other), kEmmNameExists);
    EXPECT_EQ(emm_handles_in_use(), 1) << "the refused other program left no handle";
    // One of the 8 pages belongs to mine, and the refused request has kept none.
    EXPECT_EQ(free_pages(), 7);
}

TEST_F(EmsDriverTest, NoDriver) {
    // A pool of 0 pages stands for a machine without the driver. Calls must then report that, even
    // where the arguments would be valid.
    emm_reset(0);
    uint16_t h = 0;
    uint8_t* frame = nullptr;
    int total = 0, free = 0;
    const char name[8] = {'X'};
    EXPECT_FALSE(emm_installed());
    EXPECT_EQ(emm_page_frame(&frame), kEmmNotInstalled);
    EXPECT_EQ(emm_page_counts(&total, &free), kEmmNotInstalled);
    EXPECT_EQ(emm_allocate(1, &h), kEmmNotInstalled);
    EXPECT_EQ(emm_search_name(name, &h), kEmmNotInstalled);
    EXPECT_EQ(emm_add_other_program(name, 1, &h), kEmmNotInstalled);
}

}  // namespace
}  // namespace rova
