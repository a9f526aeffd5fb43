// The expanded-memory driver stand-in: a handle table, pages kept in host
// memory, and a page frame that receives copies of the mapped pages.
#include "platform/ems.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace rova {
namespace {

using Page = std::unique_ptr<uint8_t[]>;

// A used handle may hold no pages at all: emm_reallocate can shrink it to zero without giving it
// up. The name is eight raw bytes with no terminator, and eight zero bytes mean unnamed.
struct Handle {
    bool used = false;
    char name[8] = {};
    std::vector<Page> pages;
};

// Which logical page a physical page holds; handle 0 = none.
struct Mapping {
    uint16_t handle = 0;
    uint16_t logical = 0;
};

struct Driver {
    bool ready = false;
    int total = 0;      // pages of the driver
    int allocated = 0;  // pages held by handles
    // Handle 0 belongs to the operating system in the real thing; it is
    // never handed out here, so 0 can mean "no handle" to callers.
    Handle handles[kEmsHandleMax + 1];
    Mapping mapped[kEmsPhysicalPages];
    // Callers read and write these copies directly. An edit reaches the logical page only when
    // write_back runs for that physical page, so until then the copy here is the current one.
    alignas(16) uint8_t frame[kEmsPhysicalPages * kEmsPageBytes];
};

Driver& driver() {
    static Driver* d = new Driver();  // never destroyed: no exit-order surprises
    return *d;
}

// The whole value must be a number: "12x" and "-1" give the default, while "70000" is cut to
// 65535. "0" is accepted and leaves the driver not installed.
int pages_from_environment() {
    const char* v = std::getenv("ROVA_EMS_PAGES");
    if (!v || !*v) return kEmsDefaultPages;
    char* end = nullptr;
    long n = std::strtol(v, &end, 10);
    if (end == v || *end != 0 || n < 0) return kEmsDefaultPages;
    return n > 0xFFFF ? 0xFFFF : static_cast<int>(n);
}

// Mappings are dropped without a write-back, since the pages they show are freed here too. Setting
// ready keeps installed() from reading the environment again over a count chosen by emm_reset.
void clear(Driver& d, int pages) {
    for (auto& h : d.handles) h = Handle();
    for (auto& m : d.mapped) m = Mapping();
    std::memset(d.frame, 0, sizeof d.frame);
    d.total = pages;
    d.allocated = 0;
    d.ready = true;
}

// Sets the driver up on first use; a total of zero pages counts as no driver, which callers report
// as kEmmNotInstalled.
Driver* installed() {
    Driver& d = driver();
    if (!d.ready) clear(d, pages_from_environment());
    return d.total > 0 ? &d : nullptr;
}

Handle* handle_of(Driver& d, uint16_t h) {
    if (h == 0 || h > kEmsHandleMax || !d.handles[h].used) return nullptr;
    return &d.handles[h];
}

uint8_t* frame_page(Driver& d, int physical) {
    return d.frame + static_cast<std::size_t>(physical) * kEmsPageBytes;
}

// Writes a physical page back to the logical page it holds and empties it.
void write_back(Driver& d, int physical) {
    Mapping& m = d.mapped[physical];
    if (m.handle == 0) return;
    Handle* h = handle_of(d, m.handle);
    // The size check keeps the copy inside the handle's present pages.
    if (h && m.logical < h->pages.size())
        std::memcpy(h->pages[m.logical].get(), frame_page(d, physical), kEmsPageBytes);
    // Only the mapping is cleared; the bytes in the frame stay until another page is copied over
    // them.
    m = Mapping();
}

// Forgets the physical pages that show a page of handle h at or above `from`
// (their bytes are no longer anyone's).
void drop_mappings(Driver& d, uint16_t h, std::size_t from) {
    for (auto& m : d.mapped)
        if (m.handle == h && m.logical >= from) m = Mapping();
}

// New pages start zeroed. The callers compare the request with the free count first, as nothing
// here stops allocated from passing total.
void grow(Driver& d, Handle& h, int pages) {
    while (static_cast<int>(h.pages.size()) < pages) {
        h.pages.emplace_back(new uint8_t[kEmsPageBytes]());
        ++d.allocated;
    }
}

bool name_is_empty(const char name[8]) {
    for (int i = 0; i < 8; ++i)
        if (name[i]) return false;
    return true;
}

}  // namespace

bool emm_installed() { return installed() != nullptr; }

// The frame is part of the Driver object, so the pointer stays the same across mappings and
// emm_reset.
uint8_t emm_page_frame(uint8_t** frame) {
    Driver* d = installed();
    if (!d) return kEmmNotInstalled;
    *frame = d->frame;
    return kEmmOk;
}

uint8_t emm_page_counts(int* total, int* free) {
    Driver* d = installed();
    if (!d) return kEmmNotInstalled;
    *total = d->total;
    *free = d->total - d->allocated;
    return kEmmOk;
}

uint8_t emm_allocate(int pages, uint16_t* handle) {
    Driver* d = installed();
    if (!d) return kEmmNotInstalled;
    if (pages < 1) return kEmmZeroPages;
    // With 8 pages in total and 6 allocated, a request for 9 fails here, while one for 3 fails on
    // the next line because only 2 are free.
    if (pages > d->total) return kEmmNotEnoughPages;
    if (pages > d->total - d->allocated) return kEmmNoFreePages;
    for (uint16_t i = 1; i <= kEmsHandleMax; ++i) {
        Handle& h = d->handles[i];
        if (h.used) continue;
        h = Handle();
        h.used = true;
        grow(*d, h, pages);
        *handle = i;
        return kEmmOk;
    }
    return kEmmNoHandles;
}

uint8_t emm_reallocate(uint16_t handle, int pages) {
    Driver* d = installed();
    if (!d) return kEmmNotInstalled;
    Handle* h = handle_of(*d, handle);
    if (!h) return kEmmBadHandle;
    if (pages < 0) return kEmmNotEnoughPages;
    int have = static_cast<int>(h->pages.size());
    if (pages > have) {
        if (pages - have > d->total) return kEmmNotEnoughPages;
        if (pages - have > d->total - d->allocated) return kEmmNoFreePages;
        grow(*d, *h, pages);
    } else if (pages < have) {
        // Mappings go before the pages do. If one stayed and the handle grew again, a later
        // write_back would put old frame bytes into the new zeroed page.
        drop_mappings(*d, handle, static_cast<std::size_t>(pages));
        d->allocated -= have - pages;
        h->pages.resize(static_cast<std::size_t>(pages));
    }
    return kEmmOk;
}

uint8_t emm_map(uint16_t handle, uint16_t logical, int physical) {
    Driver* d = installed();
    if (!d) return kEmmNotInstalled;
    Handle* h = handle_of(*d, handle);
    if (!h) return kEmmBadHandle;
    if (physical < 0 || physical >= kEmsPhysicalPages) return kEmmBadPhysicalPage;
    if (logical != kEmsUnmap && logical >= h->pages.size()) return kEmmBadLogicalPage;
    // This comes after all the checks, so a refused call leaves the mapping alone. It also comes
    // before the copy below: mapping the same logical page here again would otherwise overwrite
    // the frame's edits with the older stored bytes.
    write_back(*d, physical);
    if (logical == kEmsUnmap) return kEmmOk;
    std::memcpy(frame_page(*d, physical), h->pages[logical].get(), kEmsPageBytes);
    d->mapped[physical] = Mapping{handle, logical};
    return kEmmOk;
}

uint8_t emm_deallocate(uint16_t handle) {
    Driver* d = installed();
    if (!d) return kEmmNotInstalled;
    Handle* h = handle_of(*d, handle);
    if (!h) return kEmmBadHandle;
    // Handle numbers are reused, so a mapping left behind would later be written into the pages of
    // the next owner.
    drop_mappings(*d, handle, 0);
    // The page count has to be read before the handle is cleared.
    d->allocated -= static_cast<int>(h->pages.size());
    *h = Handle();
    return kEmmOk;
}

uint8_t emm_set_name(uint16_t handle, const char name[8]) {
    Driver* d = installed();
    if (!d) return kEmmNotInstalled;
    Handle* h = handle_of(*d, handle);
    if (!h) return kEmmBadHandle;
    // Several handles may be unnamed at once, so only a non-empty name is checked for duplicates.
    // The handle itself is skipped, which lets it be given its present name again.
    if (!name_is_empty(name)) {
        for (uint16_t i = 1; i <= kEmsHandleMax; ++i)
            if (i != handle && d->handles[i].used &&
                std::memcmp(d->handles[i].name, name, 8) == 0)
                return kEmmNameExists;
    }
    std::memcpy(h->name, name, 8);
    return kEmmOk;
}

uint8_t emm_get_name(uint16_t handle, char name[8]) {
    Driver* d = installed();
    if (!d) return kEmmNotInstalled;
    Handle* h = handle_of(*d, handle);
    if (!h) return kEmmBadHandle;
    std::memcpy(name, h->name, 8);
    return kEmmOk;
}

uint8_t emm_search_name(const char name[8], uint16_t* handle) {
    Driver* d = installed();
    if (!d) return kEmmNotInstalled;
    // An empty name would otherwise match the first unnamed handle.
    if (name_is_empty(name)) return kEmmNameNotFound;
    for (uint16_t i = 1; i <= kEmsHandleMax; ++i)
        if (d->handles[i].used && std::memcmp(d->handles[i].name, name, 8) == 0) {
            *handle = i;
            return kEmmOk;
        }
    return kEmmNameNotFound;
}

void emm_reset(int pages) {
    // The special value is tested before negative counts are turned into zero, which means no
    // driver.
    if (pages == kEmsPagesFromEnvironment) pages = pages_from_environment();
    clear(driver(), pages < 0 ? 0 : pages);
}

uint8_t emm_add_other_program(const char name[8], int pages, uint16_t* handle) {
    uint16_t h = 0;
    uint8_t st = emm_allocate(pages, &h);
    if (st != kEmmOk) return st;
    st = emm_set_name(h, name);
    if (st != kEmmOk) {
        // When the name is already taken, the new pages are given back, so a failed call leaves
        // the page counts as they were.
        emm_deallocate(h);
        return st;
    }
    if (handle) *handle = h;
    return kEmmOk;
}

int emm_handles_in_use() {
    Driver* d = installed();
    if (!d) return 0;
    int n = 0;
    for (uint16_t i = 1; i <= kEmsHandleMax; ++i)
        if (d->handles[i].used) ++n;
    return n;
}

}  // namespace rova
