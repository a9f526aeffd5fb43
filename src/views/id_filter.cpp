// The ID filter, the tree with ID and the jump to the commented message
// (see id_filter.h).
#include "views/id_filter.h"

#include <cstring>

#include "platform/sjis_text.h"
#include "screen/console.h"
#include "screen/frame.h"
#include "screen/labels.h"
#include "screen/navigation.h"
#include "screen/screen_state.h"
#include "store/title_store.h"
#include "views/comment_tree.h"
#include "views/search.h"
#include "views/views_texts.h"

namespace rova {
namespace {

constexpr const char* kMsgNoId = "IDがないので無効です"_sj;

// False for null too, so the loops below test the pointer separately before they dereference it.
bool is_end(const TitleRecord* r) { return r && r->kind == title_kind::end_of_data; }

bool id_empty(const char* id) { return id[0] == 0 && id[1] == 0; }

// rec's ID when it has one and content; false otherwise.
bool usable_id(TitleRecord* rec, char* id) {
    // id is written only on success and needs 9 bytes: 8 for the ID and one for the closing zero.
    const TitleInfo* info = title_info(rec);
    if (!info || id_empty(info->id) || info->start_pos == info->end_pos) return false;
    std::memcpy(id, info->id, 8);
    id[8] = 0;
    return true;
}

bool has_filter_id(TitleRecord* r) {
    const TitleInfo* info = title_info(r);
    // The comparison stops at a zero byte that both IDs share, so whatever follows a shorter ID
    // within its 8 bytes has no effect.
    return info && !id_empty(info->id) && std::strncmp(info->id, filter_id, 8) == 0;
}

// Forum and HP messages, title-list lines and pattern-defined titles are
// what threads are made of.
bool thread_member(const TitleRecord* r) {
    return r->kind == title_kind::forum_message || r->kind == title_kind::hp_message ||
           (r->flags & (title_flag::pattern_class1 | title_flag::pattern_class2 | title_flag::list_line)) != 0;
}

// A record without TitleInfo counts as depth 0, so it starts a thread of its own.
uint16_t depth_of(TitleRecord* r) {
    const TitleInfo* info = title_info(r);
    return info ? info->depth : 0;
}

void set_filter_id(const char* id) {
    std::memset(filter_id, 0, sizeof filter_id);
    std::memcpy(filter_id, id, 8);
}

// Keeps every thread of the tree that the filter's ID wrote in, and the
// other titles of that ID.
void keep_threads_of_id() {
    TitleRecord* r = title_store.first_title;
    while (r && !is_end(r)) {
        if (r->number == 0) {
            r = r->next;
            continue;
        }
        // Besides non-members, this takes a comment that no root leads up to, for instance after a
        // record numbered 0 cut its thread; it is judged by its own ID alone.
        if (!(thread_member(r) && depth_of(r) == 0)) {
            if (has_filter_id(r)) r->flags |= title_flag::keep_mark;
            r = r->next;
            continue;
        }
        // The thread: the root and the comments after it.
        TitleRecord* end = r->next;
        bool wrote = has_filter_id(r);
        // With depths 0, 1, 2, 0 the scan stops at the second 0, so the first three records form
        // one thread.
        while (end && !is_end(end) && end->number != 0 && thread_member(end) && depth_of(end) > 0) {
            wrote = wrote || has_filter_id(end);
            end = end->next;
        }
        // Marking waits for the end of the scan, since the ID may turn up only in the last comment
        // and the root must still be kept.
        for (TitleRecord* t = r; t != end; t = t->next)
            if (wrote) t->flags |= title_flag::keep_mark;
        r = end;
    }
}

}  // namespace

int id_filter(TitleRecord* rec) {
    char id[9];
    if (!rec || !usable_id(rec, id)) {
        con_message(kMsgNoId);
        return 0;
    }
    load_all_titles();
    set_filter_id(id);
    // Only a tree is undone. A search or ID view stays in force, and the loop skips records
    // numbered 0, so this filter narrows that view further.
    if (screen_state.screen_mode == 2 || screen_state.screen_mode == 3) tree_release();
    for (TitleRecord* r = title_store.view_first; r && !is_end(r); r = r->next) {
        if (r->number == 0) continue;
        r->flags &= static_cast<uint16_t>(~title_flag::keep_mark);
        if (title_has_content(r) && has_filter_id(r)) r->flags |= title_flag::keep_mark;
    }
    renumber_view(false);
    screen_state.screen_mode = 5;
    con_build_key_labels();
    return 1;
}

TitleRecord* id_tree_filter(TitleRecord* rec) {
    char id[9];
    if (!rec || rec->kind == title_kind::separator || is_end(rec) || !usable_id(rec, id)) {
        con_message(kMsgTreeOff);
        return nullptr;
    }
    load_all_titles();
    set_filter_id(id);
    // Unlike id_filter, this also gives up a search or ID view, because tree_build starts from the
    // normal view.
    if (screen_state.screen_mode != 1) tree_release();
    tree_build(rec, true);
    keep_threads_of_id();
    // Must follow the marking: it drops unmarked titles and clears the marks.
    renumber_view(false);
    screen_state.screen_mode = 3;
    con_build_key_labels();
    return rec;
}

TitleRecord* find_commented(TitleRecord* rec) {
    const TitleInfo* info = title_info(rec);
    if (!info || info->ref_no == 0) return rec;
    const uint32_t ref = info->ref_no;
    for (TitleRecord* r = rec;;) {
        TitleRecord* p = prev_shown(r);
        // prev_shown hands back its argument when nothing shown precedes it, which ends the walk.
        if (p == r) break;
        r = p;
        const TitleInfo* i = title_info(r);
        if (i && i->msg_no == ref) return r;
    }
    return rec;
}

}  // namespace rova
