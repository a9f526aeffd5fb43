#include "reader/title_append.h"

#include <cstring>

#include "config/settings.h"
#include "platform/hooks.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/reader_state.h"
#include "reader/reader_texts.h"
#include "store/title_store.h"

namespace rova {
namespace {

// The area a record of this kind puts the service in: 2 mail, 1 a forum,
// 0 the top level; -1 leaves it as it is.
int context_of_kind(unsigned kind) {
    using namespace title_kind;
    switch (kind) {
        case mail_header: return 2;
        case forum_header: case room_header: case patio_header: return 1;
        case news_header: case board_header: case cb_header: case notice_header:
        case member_info_header: case info_service_header: case top_menu: case other_pages:
            return 0;
        default: return -1;
    }
}

bool is_group_of(const TitleRecord* r, int32_t group_ref) {
    return (r->kind >= title_kind::first_header && r->kind != title_kind::separator) ||
           static_cast<int32_t>(r->number) == group_ref + 1;
}

// The group walk goes back from the last record to the first header or to
// the record numbered group_ref + 1. Inside a long room every append would
// walk back over the whole room again, so the answer of the last walk is
// kept: when nothing but our own append changed the tail since, the walk
// from the new tail is "the tail itself, or where the last walk ended".
struct GroupCache {
    const TitleRecord* tail = nullptr;  // the record appended after that walk
    int32_t group_ref = 0;
    TitleRecord* before_tail = nullptr;  // the walk's answer from tail->prev
};
GroupCache group_cache;

TitleRecord* find_group(int32_t group_ref) {
    TitleRecord* last = title_store.last_title;
    const GroupCache& c = group_cache;
    if (last && c.tail == last && c.group_ref == group_ref)
        return is_group_of(last, group_ref) ? last : c.before_tail;
    for (TitleRecord* r = last; r; r = r->prev)
        if (is_group_of(r, group_ref)) return r;
    return nullptr;
}

}  // namespace

int title_append(unsigned kind, int32_t group_ref, const char* text) {
    TitleStore& s = title_store;
    if (settings.separator_flag != 0 && kind == title_kind::separator) return 0;
    if (!s.first_title && kind == title_kind::deleted_stretch) return 0;

    char cut[80];
    title_cut_text(cut, text ? text : "");

    TitleRecord* rec = title_alloc(0);
    if (!rec) {
        ui_error_wait(kTextNoMemory);
        return -1;
    }
    const int16_t file = log_access.cur_file;
    if (kind != title_kind::end_of_data && file >= 0 && file <= kMaxLogFiles)
        log_files.file_changed[file] |= 1;

    rec->kind = static_cast<uint16_t>(kind);
    TitleInfo* info = title_info(rec);
    info->line_no = static_cast<uint32_t>(reader.cur_line + 1);
    info->file_no = static_cast<uint16_t>(file);
    info->start_pos = reader.cur_start;
    if (kind == title_kind::end_of_data) info->end_pos = reader.cur_start;
    if (kind == title_kind::deleted_stretch) {
        rec->flags |= title_flag::hidden | title_flag::delete_mark;
    } else {
        std::memcpy(info->text, cut, sizeof cut);
    }
    // The info area is zero-filled, so a shorter ID stays zero-padded.
    const char* id = reader.cur_id[0] ? reader.cur_id : "ID";
    std::memcpy(info->id, id, strnlen(id, sizeof info->id));

    // The stretch of the record before ends where this one starts, when it
    // lies in the same file: a title that ended a file of the list keeps the
    // end of its own file.
    if (s.title_count != 0 && s.last_title) {
        TitleInfo* last = title_info(s.last_title);
        if (last && last->file_no == file) last->end_pos = reader.cur_start;
    }
    const bool own_group = group_ref == s.title_count;
    rec->group = own_group ? rec : find_group(group_ref);
    if (!s.first_title) group_cache = GroupCache{};  // a new load
    if (kind != title_kind::deleted_stretch) {
        rec->number = static_cast<uint16_t>(s.title_count + 1);
        ++s.title_count;
    }

    rec->prev = s.last_title;
    rec->next = nullptr;
    if (s.last_title) {
        s.last_title->next = rec;
    } else {
        s.first_title = s.view_first = rec;
    }
    s.last_title = rec;
    if (own_group)
        group_cache = GroupCache{};
    else
        group_cache = GroupCache{rec, group_ref, rec->group};

    ui_hooks.status_counter(s.title_count);
    // The title already holds the lines from its first one to the line
    // being examined: more than one when a recognizer read on before
    // appending (a message header's second line) or the title starts at an
    // earlier line (a pending command). Counting them keeps a long title's
    // split at 999 lines, the most that its content shows.
    const int32_t held = reader.line_count - reader.cur_line;
    reader.title_lines = held > 1 ? held : 1;
    reader.pending_command = 0;
    if (kind != title_kind::deleted_stretch && reader.titles_wanted > 0) --reader.titles_wanted;
    if (int c = context_of_kind(kind); c >= 0) reader.service_context = static_cast<int16_t>(c);
    return 0;
}

int title_append_header(unsigned kind, const char* text) {
    return title_append(kind, title_store.title_count, text);
}

int title_append_item(unsigned kind, const char* text) {
    return title_append(kind, reader.group_ref, text);
}

int title_append_once(unsigned kind, const char* text) {
    if (title_store.last_title && title_store.last_title->kind == kind) return 0;
    return title_append_header(kind, text);
}

}  // namespace rova

