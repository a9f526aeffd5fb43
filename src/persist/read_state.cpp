// Counting the read prefix of the loaded log, and the mode 2 rule.
#include "persist/read_state.h"

#include "persist/unread_memory.h"
#include "screen/list_actions.h"
#include "screen/marks.h"
#include "screen/screen_state.h"
#include "store/title_store.h"

namespace rova {
namespace {

bool is_item(const TitleRecord* r) { return r->kind < title_kind::deleted_stretch; }
bool is_read(const TitleRecord* r) { return (r->flags & title_flag::read) != 0; }

}  // namespace

// The tree, search and ID views reorder or hide titles.
void back_to_log_order() {
    if (screen_state.screen_mode != 1) list_actions.tree_release();
}

void count_read_prefix() {
    back_to_log_order();
    int32_t count = 0;
    bool all_read = false;
    for (TitleRecord* r = title_store.first_title;; r = r->next) {
        if (!r) break;  // the log is still being read: what follows is unread
        if (r->kind == title_kind::end_of_data) {
            all_read = true;
            break;
        }
        if (!is_item(r)) continue;
        if (!is_read(r)) break;
        ++count;
    }
    unread_memory.unread_position = all_read ? -count : count;
}

void apply_read_up_to_last() {
    back_to_log_order();
    bool seen_read = false, changed = false;
    for (TitleRecord* r = title_store.last_title; r; r = r->prev) {
        if (!is_item(r)) continue;
        if (is_read(r)) {
            seen_read = true;
        } else if (seen_read) {
            r->flags |= title_flag::read;
            changed = true;
        }
    }
    if (changed) set_change_mark();
}

}  // namespace rova
