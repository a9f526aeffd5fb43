// The kind table of the exports (see kinds.h).
#include "archive/kinds.h"

#include <array>
#include <cstdio>

#include "store/title_store.h"

namespace rova {
namespace {

// Answers three questions about a 16-bit kind code: its export name, whether it counts as a
// message, and whether it is threaded. The first two answers come from one constant table searched
// by row_of, so both facts about a kind sit in a single row. A code without a row still gets a
// name, formatted into a static buffer, but is not a message. The threaded test compares with two
// constants and does not read the table. The flag names are a separate array, indexed by bit
// number, which for_each_flag_name in the header walks.
struct KindRow {
    uint16_t code;
    const char* name;
    bool message;
};

// Names follow the kind constants of the title store; they are part of the
// JSON Lines format and never change.
constexpr KindRow kKinds[] = {
    {title_kind::hp_message, "hp_message", true},
    {title_kind::mail, "mail", true},
    {title_kind::forum_message, "forum_message", true},
    {title_kind::news_entry, "news_entry", true},
    {title_kind::board_entry, "board_entry", true},
    {title_kind::notice_entry, "notice_entry", true},
    {title_kind::news_flash_entry, "news_flash_entry", true},
    {title_kind::own_hp_post, "own_hp_post", true},
    {title_kind::own_room_post, "own_room_post", true},
    {title_kind::hp_guest_info, "hp_guest_info", false},
    {title_kind::library_entry, "library_entry", false},
    {title_kind::forum_news_entry, "forum_news_entry", true},
    {title_kind::forum_board_entry, "forum_board_entry", true},
    {title_kind::own_mail_post, "own_mail_post", true},
    {title_kind::own_other_post, "own_other_post", true},
    {title_kind::member_info, "member_info", false},
    {title_kind::info_service_entry, "info_service_entry", true},
    {title_kind::weather_page, "weather_page", false},
    {title_kind::received_mail_list, "received_mail_list", false},
    {title_kind::sent_mail_record, "sent_mail_record", false},
    {title_kind::received_mail_record, "received_mail_record", false},
    {title_kind::forum_guest_info, "forum_guest_info", false},
    {title_kind::forum_opening, "forum_opening", false},
    {title_kind::monthly_billing, "monthly_billing", false},
    {title_kind::daily_billing, "daily_billing", false},
    {title_kind::room_list_line, "room_list_line", false},
    {title_kind::library_list_line, "library_list_line", false},
    {title_kind::deleted_stretch, "deleted_stretch", false},
    {title_kind::hp_header, "hp_header", false},
    {title_kind::mail_header, "mail_header", false},
    {title_kind::forum_header, "forum_header", false},
    {title_kind::news_header, "news_header", false},
    {title_kind::board_header, "board_header", false},
    {title_kind::cb_header, "cb_header", false},
    {title_kind::notice_header, "notice_header", false},
    {title_kind::billing_header, "billing_header", false},
    {title_kind::logoff_header, "logoff_header", false},
    {title_kind::news_flash_header, "news_flash_header", false},
    {title_kind::library_header, "library_header", false},
    {title_kind::room_header, "room_header", false},
    {title_kind::room_list_header, "room_list_header", false},
    {title_kind::room_search_header, "room_search_header", false},
    {title_kind::rtc_header, "rtc_header", false},
    {title_kind::forum_news_header, "forum_news_header", false},
    {title_kind::forum_board_header, "forum_board_header", false},
    {title_kind::forum_library_list, "forum_library_list", false},
    {title_kind::forum_room_list, "forum_room_list", false},
    {title_kind::member_info_header, "member_info_header", false},
    {title_kind::info_service_header, "info_service_header", false},
    {title_kind::hp_title_list, "hp_title_list", false},
    {title_kind::opening_message, "opening_message", false},
    {title_kind::top_menu, "top_menu", false},
    {title_kind::joined_forums, "joined_forums", false},
    {title_kind::option_settings, "option_settings", false},
    {title_kind::patio_header, "patio_header", false},
    {title_kind::clipboard_header, "clipboard_header", false},
    {title_kind::centre_mail_header, "centre_mail_header", false},
    {title_kind::sysop_mail_header, "sysop_mail_header", false},
    {title_kind::other_pages, "other_pages", false},
    {title_kind::separator, "separator", false},
    {title_kind::end_of_data, "end_of_data", false},
};

// Scans from the top and returns the first match, so row order has no effect as long as each code
// appears once. The pointer refers to the constant table and stays valid for the whole run.
const KindRow* row_of(uint16_t kind) {
    for (const KindRow& r : kKinds)
        if (r.code == kind) return &r;
    // Null means "no row"; both callers test for it before they read a field.
    return nullptr;
}

// "kind_<code>" for codes outside the table, one text per code.
std::array<std::array<char, 12>, 256> g_other_names{};

}  // namespace

namespace detail {
// The index is the bit number, so the position of each entry matters. A null entry keeps the place
// of a bit without a name, and for_each_flag_name skips it. Flags 0x0014 have bits 2 and 4 set and
// give "long_header", then "read".
const char* const kFlagNames[16] = {
    "keep_mark", nullptr, "long_header", "jump_target", "read", "tagged", "delete_mark", "selected",
    "pattern_class1", "pattern_class2", "list_line", "hidden", nullptr, nullptr, nullptr, nullptr,
};
}  // namespace detail

// The caller never frees the result: it is either a literal from the table or a slot with static
// storage.
const char* kind_name(uint16_t kind) {
    if (const KindRow* r = row_of(kind)) return r->name;
    auto& slot = g_other_names[kind & 0xFF];
    // The longest text, "kind_255", takes 9 of the 12 bytes with its terminator. A repeated call
    // for the same code writes the same text again, so a pointer handed out earlier still reads
    // the same.
    std::snprintf(slot.data(), slot.size(), "kind_%u", static_cast<unsigned>(kind & 0xFF));
    return slot.data();
}

bool kind_is_message(uint16_t kind) {
    const KindRow* r = row_of(kind);
    // The null test comes first, so a code without a row gives false instead of reading through a
    // null pointer.
    return r && r->message;
}

// Both kinds named here also have message set in the table. A further threaded kind has to be
// added to this expression, as a table row alone does not make it threaded.
bool kind_is_threaded(uint16_t kind) { return kind == title_kind::forum_message || kind == title_kind::hp_message; }

}  // namespace rova
