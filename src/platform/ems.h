// Expanded memory: an in-process stand-in for the EMS driver.
//
// It offers what the title store asks of a driver: a presence test, the page
// frame, allocating, growing and releasing a handle's pages, mapping one
// logical page into a physical page of the frame, and handle names. Pages
// are 16 KB. The frame has four physical pages; mapping copies: the physical
// page's bytes are written back to the logical page it held and the new
// logical page is copied in, so a TitleInfo read through the frame without
// mapping its page shows whatever page is mapped at the time.
//
// The driver has ROVA_EMS_PAGES pages (read at first use; default 2048; 0
// means no driver is installed). Its handle table is the machine's: handles
// that a test allocates and names stand for other programs.
//
// Every function returns a status byte, as the driver's AH: 0 for success,
// one of the kEmm* codes otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rova {

constexpr std::size_t kEmsPageBytes = 16384;
constexpr int kEmsPhysicalPages = 4;
constexpr int kEmsDefaultPages = 2048;
constexpr int kEmsHandleMax = 255;
constexpr uint16_t kEmsUnmap = 0xFFFF;  // logical page that empties a physical page

constexpr uint8_t kEmmOk = 0x00;
constexpr uint8_t kEmmNotInstalled = 0x80;     // no driver (internal error)
constexpr uint8_t kEmmBadHandle = 0x83;
constexpr uint8_t kEmmNoHandles = 0x85;
constexpr uint8_t kEmmNotEnoughPages = 0x87;   // more than the driver has
constexpr uint8_t kEmmNoFreePages = 0x88;      // more than are free now
constexpr uint8_t kEmmZeroPages = 0x89;
constexpr uint8_t kEmmBadLogicalPage = 0x8A;
constexpr uint8_t kEmmBadPhysicalPage = 0x8B;
constexpr uint8_t kEmmNameNotFound = 0xA0;
constexpr uint8_t kEmmNameExists = 0xA1;

// Presence test: true when a driver is installed.
bool emm_installed();

// The page frame: kEmsPhysicalPages x 16 KB, physical page p at
// frame + p * kEmsPageBytes. nullptr without a driver.
uint8_t emm_page_frame(uint8_t** frame);

// Pages of the driver in all, and not yet allocated to any handle.
uint8_t emm_page_counts(int* total, int* free);

// A new handle with `pages` pages (at least 1).
uint8_t emm_allocate(int pages, uint16_t* handle);

// Grows or shrinks the handle to `pages` pages; contents of the pages kept
// stay as they were.
uint8_t emm_reallocate(uint16_t handle, int pages);

// Maps logical page `logical` of the handle into physical page `physical`
// (kEmsUnmap empties it).
uint8_t emm_map(uint16_t handle, uint16_t logical, int physical);

// Releases the handle, its pages and its name.
uint8_t emm_deallocate(uint16_t handle);

// Handle names are 8 bytes, compared whole. Setting a name that another
// handle carries fails with kEmmNameExists; an all-zero name clears it.
uint8_t emm_set_name(uint16_t handle, const char name[8]);
uint8_t emm_get_name(uint16_t handle, char name[8]);
uint8_t emm_search_name(const char name[8], uint16_t* handle);

// ------------------------------------------------------------ for tests
// Reinstalls the driver with `pages` pages (0: no driver), forgetting every
// handle; kEmsPagesFromEnvironment reads ROVA_EMS_PAGES again. Until the
// first call the driver has what ROVA_EMS_PAGES said at its first use.
constexpr int kEmsPagesFromEnvironment = -1;
void emm_reset(int pages);

// Another program's handle: `pages` pages carrying the 8-byte `name`.
// Returns its status (the handle is released again when naming fails).
uint8_t emm_add_other_program(const char name[8], int pages, uint16_t* handle);

// Handles in use, of this program and the others.
int emm_handles_in_use();

}  // namespace rova
