// The title store: every TitleRecord of the loaded log files.
//
// A record is a node (list links, kind, flags, view number, group, page,
// info pointer) that always lives in ordinary memory, and a TitleInfo (file
// positions, line number, ID, numbers, title text) that lives either in a
// data block on the far heap or, in EMS mode, in one 16 KB page of expanded
// memory. Records are made a block at a time: 83 per block with 196-byte
// info areas, or 141 per block with 116-byte areas when compact titles are
// configured; either way one block's info areas fill one EMS page.
//
// Rule for every user of a TitleInfo: call title_map(rec) first. In EMS mode
// only one page is visible in the page frame, so rec->info points at the
// right bytes only while rec's page is mapped; a pointer into a TitleInfo is
// good until the next title_map of a record on another page.
//
// The store is one global instance, `title_store`. Its list (first_title,
// view_first, last_title) and counts belong to the load; its blocks belong to
// the store from title_memory_setup() until release_titles().
#pragma once

#include <cstddef>
#include <cstdint>

namespace rova {

// ---------------------------------------------------------------- layouts

constexpr int kTitleTextMax = 79;         // bytes of `text` without its zero
constexpr int kTitleLimit = 9999;         // numbered records per load
constexpr uint16_t kInfoSizeNormal = 196;
constexpr uint16_t kInfoSizeCompact = 116;
constexpr uint16_t kSlotsNormal = 83;
constexpr uint16_t kSlotsCompact = 141;
constexpr int kNoPageMapped = -1;         // current_page when the mapping is unknown
constexpr int16_t kEmsNoLimit = 999;      // use_ems value: take as many pages as there are

// ------------------------------------------------------------ flag bits

namespace title_flag {
constexpr uint16_t keep_mark = 0x0001;     // kept while a narrowed view is built
constexpr uint16_t long_header = 0x0004;   // five-digit message header, or pattern format
constexpr uint16_t jump_target = 0x0008;   // where the list must move after the content view
constexpr uint16_t read = 0x0010;
constexpr uint16_t tagged = 0x0020;
constexpr uint16_t delete_mark = 0x0040;
constexpr uint16_t selected = 0x0080;
constexpr uint16_t pattern_class1 = 0x0100;  // pattern-defined formats, class 1
constexpr uint16_t pattern_class2 = 0x0200;  // pattern-defined formats, class 2
constexpr uint16_t list_line = 0x0400;     // one line of a title-list page (class 3)
constexpr uint16_t hidden = 0x0800;        // not an item: no number, not listed
}  // namespace title_flag

// ------------------------------------------------------------- kind codes

namespace title_kind {
constexpr uint16_t hp_message = 2;
constexpr uint16_t mail = 3;
constexpr uint16_t forum_message = 4;
constexpr uint16_t news_entry = 5;
constexpr uint16_t board_entry = 6;
constexpr uint16_t notice_entry = 11;
constexpr uint16_t news_flash_entry = 14;   // also the entries of a clipboard
constexpr uint16_t own_hp_post = 16;
constexpr uint16_t own_room_post = 17;
constexpr uint16_t hp_guest_info = 18;
constexpr uint16_t library_entry = 22;
constexpr uint16_t forum_news_entry = 24;
constexpr uint16_t forum_board_entry = 25;
constexpr uint16_t own_mail_post = 27;
constexpr uint16_t own_other_post = 28;
constexpr uint16_t member_info = 29;
constexpr uint16_t info_service_entry = 30;
constexpr uint16_t weather_page = 31;
constexpr uint16_t received_mail_list = 32;
constexpr uint16_t sent_mail_record = 33;
constexpr uint16_t received_mail_record = 34;
constexpr uint16_t forum_guest_info = 38;
constexpr uint16_t forum_opening = 39;
constexpr uint16_t monthly_billing = 40;
constexpr uint16_t daily_billing = 41;
constexpr uint16_t room_list_line = 42;
constexpr uint16_t library_list_line = 43;
constexpr uint16_t deleted_stretch = 127;

constexpr uint16_t first_header = 128;
constexpr uint16_t hp_header = 128;
constexpr uint16_t mail_header = 129;
constexpr uint16_t forum_header = 130;
constexpr uint16_t news_header = 131;
constexpr uint16_t board_header = 132;
constexpr uint16_t cb_header = 133;
constexpr uint16_t notice_header = 134;
constexpr uint16_t billing_header = 135;
constexpr uint16_t logoff_header = 136;
constexpr uint16_t news_flash_header = 137;
constexpr uint16_t library_header = 138;
constexpr uint16_t room_header = 139;
constexpr uint16_t room_list_header = 140;
constexpr uint16_t room_search_header = 141;
constexpr uint16_t rtc_header = 142;
constexpr uint16_t forum_news_header = 143;
constexpr uint16_t forum_board_header = 144;
constexpr uint16_t forum_library_list = 145;
constexpr uint16_t forum_room_list = 146;
constexpr uint16_t member_info_header = 147;
constexpr uint16_t info_service_header = 148;
constexpr uint16_t hp_title_list = 152;
constexpr uint16_t opening_message = 153;
constexpr uint16_t top_menu = 154;
constexpr uint16_t joined_forums = 155;
constexpr uint16_t option_settings = 156;
constexpr uint16_t patio_header = 157;
constexpr uint16_t clipboard_header = 158;
constexpr uint16_t centre_mail_header = 159;
constexpr uint16_t sysop_mail_header = 160;

constexpr uint16_t other_pages = 253;
constexpr uint16_t separator = 254;
constexpr uint16_t end_of_data = 255;
}  // namespace title_kind

// Kinds 128 and above are area headers, except 253 to 255.
constexpr bool title_kind_is_header(unsigned kind) {
    return kind >= title_kind::first_header && kind < title_kind::other_pages;
}

// ---------------------------------------------------------------- records

// The bulky part of a record. The compact layout ends after `text`: in that
// layout `saved_text` lies in the next record's area and must not be touched
// (use title_saved_text, which answers nullptr there).
struct TitleInfo {
    uint16_t file_no;      // log file number in the run's list, from 1
    uint32_t start_pos;    // byte offset of the title's first line
    uint32_t end_pos;      // start_pos of the record after it; 0 until it exists
    uint32_t line_no;      // line number of the first line, from 1
    uint16_t depth;        // comment-tree depth; search hit count
    char id[8];            // author ID or area name, zero-padded, no terminator at 8
    uint16_t room;         // room / library number, or the header's count
    uint32_t msg_no;
    uint32_t ref_no;
    char text[80];         // title line, Shift-JIS, at most 79 bytes + zero
    char saved_text[80];   // normal layout only: text while the tree layout replaced it
};

struct TitleRecord {
    TitleRecord* next;     // list order; links the free list while free
    TitleRecord* prev;
    uint16_t kind;
    uint16_t flags;
    uint16_t number;       // position in the current view, from 1; 0 = not shown
    TitleRecord* group;    // the area header this title belongs to
    uint16_t page;         // EMS: logical page of the info; otherwise slot index
    TitleInfo* info;       // valid only after title_map
};

// --------------------------------------------------------------- the store

struct TitleStore {
    TitleRecord* first_title = nullptr;
    TitleRecord* view_first = nullptr;
    TitleRecord* last_title = nullptr;
    int32_t title_count = 0;       // numbered records created; the reader stops at 9999
    int32_t selected_count = 0;
    int32_t deleted_count = 0;
    int32_t tagged_count = 0;

    TitleRecord* free_titles = nullptr;    // free nodes, linked through `next`
    void* node_blocks = nullptr;           // chain of node blocks (newest first)
    TitleRecord* reserve_title = nullptr;  // kept back so the end-of-data record can always be made
    uint16_t info_size = kInfoSizeNormal;  // 196 or 116
    uint16_t block_slots = kSlotsNormal;   // 83 or 141

    int16_t ems_page_limit = 0;    // 0 off, 999 no limit, else the most pages to take
    int ems_pages = 0;             // pages allocated so far
    int current_page = kNoPageMapped;  // logical page in physical page 0
    uint16_t ems_handle = 0;       // the program's handle; 0 while it holds none
    unsigned char* ems_frame = nullptr;  // the page frame (physical page 0)
};

extern TitleStore title_store;

// Gives back every block and EMS page held (release_titles) and returns the
// store to its start state, with the layout taken from
// settings.compact_titles and the page limit from settings.use_ems.
void title_store_reset();

// Empties the list and the counts of the load (first_title, view_first,
// last_title, title_count, selected/deleted/tagged counts); blocks stay.
void title_list_reset();

// Title memory at the start of a load, with the settings loaded: resets the
// block lists and page count, picks the layout, and decides on EMS: it stays
// on only when a driver is present and the first block can be had there;
// otherwise settings.use_ems and ems_page_limit become 0 and ordinary memory
// is used. Then one block must be available and the reserve record is taken.
// Returns 0, or -1 when memory ran out (the caller shows "メモリ獲得に失敗").
int title_memory_setup();

// A node from the free list, adding a block when it is empty; nullptr when
// memory, the EMS page limit or the EMS driver says no. peek != 0 returns
// the head without taking it. peek == 0 takes it, clears next, prev, kind,
// flags, number and group, maps it and zero-fills its whole TitleInfo.
TitleRecord* title_alloc(int peek);

// Pushes rec on the free list; nullptr is ignored. The info area stays with
// the node.
void title_free(TitleRecord* rec);

// Makes rec->info addressable: in EMS mode maps rec's page when it is not the
// current one. Returns 0, or -1 when the driver refused (the previous page
// stays mapped and nothing is reported). A null rec is ignored (0).
int title_map(TitleRecord* rec);

// Maps rec and returns its TitleInfo (nullptr for a null rec or when the
// page could not be mapped).
TitleInfo* title_info(TitleRecord* rec);

// After a child program ran: its EMS use may have changed the mapping, so
// the next title_map maps again.
void title_mapping_unknown();

// Gives back all title memory: the reserve record, the EMS pages or data
// blocks, and the node blocks. Records still in the list become invalid;
// the list and counts are emptied too.
void release_titles();

// Gives every record of the list back (from last_title along prev) and
// empties the list and counts; the blocks stay for the next load.
void title_free_all();

// Unlinks rec from the list (fixing first_title, view_first, last_title) and
// frees it. Counts are the caller's business.
void title_unlink_free(TitleRecord* rec);

// Sets or clears one of the counted marks (selected, delete_mark, tagged) on
// rec and keeps its count; other flags are set or cleared without a count.
// Returns true when the flag changed.
bool title_set_mark(TitleRecord* rec, uint16_t flag, bool on);

// ------------------------------------------------------------ title texts

// Copies src into dst (80 bytes) as a title line: at most 79 bytes, 78 when
// byte 78 starts a double-byte character. Returns the length.
std::size_t title_cut_text(char* dst, const char* src);

// Maps rec and stores text (cut as above) as its title line.
void title_set_text(TitleRecord* rec, const char* text);

// The saved copy of the title line, or nullptr in the compact layout (which
// has none). rec must be mapped.
char* title_saved_text(TitleRecord* rec);

// Bytes of one node block and one data block in the layout in force.
std::size_t title_node_block_bytes();
std::size_t title_data_block_bytes();

// ------------------------------------------------------- expanded memory
// The program's side of the EMS driver, as the store uses it.

int ems_present();                      // 1 when a driver is installed
int ems_alloc_pages(int n);             // 1: allocate and name the handle; >1: grow; 0 / -1
int ems_map_page(int page);             // logical page to physical page 0; 0 / -1
unsigned char* ems_frame_segment();     // the page frame, nullptr without a driver
int ems_release();                      // release the handle; 0 / -1

}  // namespace rova
