// The title store: blocks of nodes with their info areas, the free list, the
// reserve record, and the EMS pages that hold the info areas in EMS mode.
#include "store/title_store.h"

#include <cstring>

#include "config/settings.h"
#include "platform/ems.h"
#include "platform/heap.h"
#include "platform/text.h"

namespace rova {

TitleStore title_store;

static_assert(offsetof(TitleInfo, text) + sizeof(TitleInfo::text) == kInfoSizeCompact,
              "the compact info area ends with the title text");
static_assert(sizeof(TitleInfo) == kInfoSizeNormal, "the normal info area is 196 bytes");
static_assert(kSlotsNormal * kInfoSizeNormal <= kEmsPageBytes, "a normal block fits a page");
static_assert(kSlotsCompact * kInfoSizeCompact <= kEmsPageBytes, "a compact block fits a page");

namespace {

TitleStore& S = title_store;

// A node block: block_slots nodes, then this trailer. The trailer also keeps
// the block's data block (nullptr in EMS mode) so that release never depends
// on every record having found its way back to the free list.
struct BlockTrailer {
    void* next_block;
    void* data_block;
};

BlockTrailer* trailer_of(void* block, uint16_t slots) {
    return reinterpret_cast<BlockTrailer*>(static_cast<char*>(block) +
                                           slots * sizeof(TitleRecord));
}

bool ems_mode() { return S.ems_page_limit != 0; }

void take_layout() {
    bool compact = settings.compact_titles != 0;
    S.info_size = compact ? kInfoSizeCompact : kInfoSizeNormal;
    S.block_slots = compact ? kSlotsCompact : kSlotsNormal;
}

// Gives the handle back after the first page could not be put to use, so
// that a later try starts from a fresh, newly named handle.
void drop_empty_handle() {
    if (S.ems_pages == 0 && S.ems_handle != 0) ems_release();
}

// Adds one block of free nodes. Returns 0, or -1 with nothing kept.
int add_block() {
    const uint16_t slots = S.block_slots;
    void* block = far_calloc(title_node_block_bytes());
    if (!block) return -1;

    unsigned char* data = nullptr;
    void* data_block = nullptr;
    uint16_t page = 0;
    if (ems_mode()) {
        if (S.ems_page_limit != kEmsNoLimit && S.ems_pages >= S.ems_page_limit) {
            far_free(block);
            return -1;
        }
        if (S.ems_pages >= 0xFFFF || ems_alloc_pages(S.ems_pages + 1) < 0 ||
            ems_map_page(S.ems_pages) < 0) {
            drop_empty_handle();
            far_free(block);
            return -1;
        }
        unsigned char* frame = ems_frame_segment();
        if (!frame) {
            drop_empty_handle();
            far_free(block);
            return -1;
        }
        page = static_cast<uint16_t>(S.ems_pages);
        S.current_page = S.ems_pages;
        ++S.ems_pages;
        S.ems_frame = frame;
        data = frame;
        std::memset(data, 0, title_data_block_bytes());
    } else {
        data_block = far_calloc(title_data_block_bytes());
        if (!data_block) {
            far_free(block);
            return -1;
        }
        data = static_cast<unsigned char*>(data_block);
    }

    auto* nodes = static_cast<TitleRecord*>(block);
    for (uint16_t i = 0; i < slots; ++i) {
        TitleRecord& n = nodes[i];
        n.page = ems_mode() ? page : i;
        n.info = reinterpret_cast<TitleInfo*>(data + static_cast<std::size_t>(i) * S.info_size);
        n.next = i + 1 < slots ? &nodes[i + 1] : nullptr;
    }
    BlockTrailer* t = trailer_of(block, slots);
    t->next_block = S.node_blocks;
    t->data_block = data_block;
    S.node_blocks = block;
    S.free_titles = &nodes[0];
    return 0;
}

}  // namespace

std::size_t title_node_block_bytes() {
    return S.block_slots * sizeof(TitleRecord) + sizeof(BlockTrailer);
}

std::size_t title_data_block_bytes() {
    return static_cast<std::size_t>(S.block_slots) * S.info_size;
}

void title_list_reset() {
    S.first_title = S.view_first = S.last_title = nullptr;
    S.title_count = 0;
    S.selected_count = S.deleted_count = S.tagged_count = 0;
}

void title_store_reset() {
    release_titles();
    S = TitleStore{};
    take_layout();
    S.ems_page_limit = settings.use_ems;
}

int title_memory_setup() {
    if (S.node_blocks || S.reserve_title || S.ems_handle) release_titles();
    S.free_titles = nullptr;
    S.node_blocks = nullptr;
    S.ems_pages = 0;
    S.current_page = kNoPageMapped;
    take_layout();

    S.ems_page_limit = settings.use_ems;
    if (S.ems_page_limit != 0) {
        if (!(ems_present() == 1 && title_alloc(1))) {
            // No driver, or not even one page to be had: ordinary memory,
            // silently, for the rest of the run.
            S.ems_page_limit = 0;
            settings.use_ems = 0;
        }
    }
    if (S.ems_page_limit == 0 && !title_alloc(1)) return -1;
    if (!S.reserve_title) {
        S.reserve_title = title_alloc(0);
        if (!S.reserve_title) return -1;
    }
    return 0;
}

TitleRecord* title_alloc(int peek) {
    if (!S.free_titles && add_block() < 0) return nullptr;
    TitleRecord* rec = S.free_titles;
    if (peek) return rec;
    // Zero-filling through an unmapped frame would wipe another record.
    if (title_map(rec) < 0) return nullptr;
    S.free_titles = rec->next;
    rec->next = rec->prev = nullptr;
    rec->kind = 0;
    rec->flags = 0;
    rec->number = 0;
    rec->group = nullptr;
    std::memset(rec->info, 0, S.info_size);
    return rec;
}

void title_free(TitleRecord* rec) {
    if (!rec) return;
    rec->next = S.free_titles;
    S.free_titles = rec;
}

int title_map(TitleRecord* rec) {
    if (!rec || !ems_mode()) return 0;
    if (rec->page == S.current_page) return 0;
    if (ems_map_page(rec->page) < 0) return -1;
    S.current_page = rec->page;
    return 0;
}

TitleInfo* title_info(TitleRecord* rec) {
    if (!rec || title_map(rec) < 0) return nullptr;
    return rec->info;
}

void title_mapping_unknown() { S.current_page = kNoPageMapped; }

void release_titles() {
    if (S.reserve_title) {
        title_free(S.reserve_title);
        S.reserve_title = nullptr;
    }
    if (S.ems_handle != 0) ems_release();
    const uint16_t slots = S.block_slots;
    for (void* block = S.node_blocks; block;) {
        BlockTrailer* t = trailer_of(block, slots);
        void* next = t->next_block;
        far_free(t->data_block);
        far_free(block);
        block = next;
    }
    S.node_blocks = nullptr;
    S.free_titles = nullptr;
    S.ems_pages = 0;
    S.current_page = kNoPageMapped;
    S.ems_frame = nullptr;
    title_list_reset();
}

void title_free_all() {
    for (TitleRecord* r = S.last_title; r;) {
        TitleRecord* prev = r->prev;
        title_free(r);
        r = prev;
    }
    title_list_reset();
}

void title_unlink_free(TitleRecord* rec) {
    if (!rec) return;
    if (rec->prev)
        rec->prev->next = rec->next;
    else if (S.first_title == rec)
        S.first_title = rec->next;
    if (rec->next)
        rec->next->prev = rec->prev;
    else if (S.last_title == rec)
        S.last_title = rec->prev;
    if (S.view_first == rec) S.view_first = rec->next ? rec->next : S.first_title;
    title_free(rec);
}

bool title_set_mark(TitleRecord* rec, uint16_t flag, bool on) {
    if (!rec) return false;
    bool was = (rec->flags & flag) != 0;
    if (was == on) return false;
    if (on)
        rec->flags |= flag;
    else
        rec->flags &= static_cast<uint16_t>(~flag);
    int32_t step = on ? 1 : -1;
    if (flag == title_flag::selected)
        S.selected_count += step;
    else if (flag == title_flag::delete_mark)
        S.deleted_count += step;
    else if (flag == title_flag::tagged)
        S.tagged_count += step;
    return true;
}

std::size_t title_cut_text(char* dst, const char* src) {
    // A pair is never split, so a pair at bytes 78-79 leaves 78 bytes.
    return sjis_copy_cut(dst, src, kTitleTextMax);
}

void title_set_text(TitleRecord* rec, const char* text) {
    TitleInfo* info = title_info(rec);
    if (info) title_cut_text(info->text, text);
}

char* title_saved_text(TitleRecord* rec) {
    if (!rec || S.info_size < kInfoSizeNormal) return nullptr;
    return rec->info->saved_text;
}

// ------------------------------------------------------- expanded memory

int ems_present() { return emm_installed() ? 1 : 0; }

int ems_alloc_pages(int n) {
    if (S.ems_handle == 0) {
        if (n != 1) return -1;
        uint16_t handle = 0;
        if (emm_allocate(1, &handle) != kEmmOk) return -1;
        // "ROVA" and the first digit no other program uses; the zero after
        // the digit and the two blanks are part of the name.
        char name[8] = {'R', 'O', 'V', 'A', '0', 0, ' ', ' '};
        for (char d = '0'; d <= '9'; ++d) {
            name[4] = d;
            uint16_t other = 0;
            if (emm_search_name(name, &other) != kEmmOk) break;
        }
        if (emm_set_name(handle, name) != kEmmOk) {
            emm_deallocate(handle);
            return -1;
        }
        S.ems_handle = handle;
        return 0;
    }
    return emm_reallocate(S.ems_handle, n) == kEmmOk ? 0 : -1;
}

int ems_map_page(int page) {
    if (S.ems_handle == 0 || page < 0 || page >= 0xFFFF) return -1;
    return emm_map(S.ems_handle, static_cast<uint16_t>(page), 0) == kEmmOk ? 0 : -1;
}

unsigned char* ems_frame_segment() {
    uint8_t* frame = nullptr;
    if (emm_page_frame(&frame) != kEmmOk) return nullptr;
    return frame;
}

int ems_release() {
    if (S.ems_handle == 0) return 0;
    if (emm_deallocate(S.ems_handle) != kEmmOk) return -1;
    S.ems_handle = 0;
    S.ems_pages = 0;
    S.current_page = kNoPageMapped;
    return 0;
}

}  // namespace rova
