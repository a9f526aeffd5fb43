// The mark operations of the title list and the content view, and the
// selection-wide commands (delete designation, cancelling selections and
// designations) that share their rules with cut-out.
#include "screen/marks.h"

#include <cstdio>

#include "config/settings.h"
#include "platform/sjis_text.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "screen/console.h"
#include "screen/navigation.h"
#include "store/title_store.h"

namespace rova {
namespace {

// The literals carry the _sj suffix because the screen texts are Shift-JIS.
constexpr const char* kMsgCannotTag = "ﾀｸﾞ設定ができません"_sj;
constexpr const char* kMsgNoTag = "ﾀｸﾞが見つかりません"_sj;
constexpr const char* kAskReadUpTo = "ここまでを既読としますか"_sj;
constexpr const char* kAskUnreadFrom = "以降の既読を取消しますか"_sj;
constexpr const char* kAskDesignate = "%ld件を削除指定しますか"_sj;
constexpr const char* kMsgNothingToCancel = "取り消しができません"_sj;
constexpr const char* kAskCancelSelections = "%ld件の選択を取り消しますか"_sj;
constexpr const char* kAskCancelDesignations = "%d件の削除指定を取り消しますか"_sj;

constexpr uint16_t kSelected = title_flag::selected;
constexpr uint16_t kDeleted = title_flag::delete_mark;

bool has(const TitleRecord* r, uint16_t flag) { return (r->flags & flag) != 0; }
bool is_end(const TitleRecord* r) { return r->kind == title_kind::end_of_data; }
bool is_item_kind(const TitleRecord* r) { return r->kind < title_kind::first_header; }

// A title without content: its stretch of the log is empty.
bool without_content(TitleRecord* r) {
    // A record for which title_info gives nothing does not count as empty.
    const TitleInfo* i = title_info(r);
    return i && i->start_pos == i->end_pos;
}

// The walk of →選: count records from r, each with its own comments after
// it; returns the record after them.
TitleRecord* toggle_group(TitleRecord* r, int count, bool state) {
    // The recursion follows the tree in list order: room is taken as the number of comments that
    // follow a record. With count 2, where the first record has one comment and the second none,
    // three records are walked: the first, its comment, the second.
    for (int i = 0; i < count && r && !is_end(r); ++i) {
        // Records whose selection already differs from state are left alone, so the group ends up
        // uniform instead of each mark being inverted.
        if (has(r, kSelected) == state) toggle_selected(r);
        const TitleInfo* info = title_info(r);
        const int comments = info ? info->room : 0;
        TitleRecord* next = next_shown(r);
        // next_shown gives back its argument at the end of the view; without this test the last
        // record would be walked again for the remaining count.
        if (next == r) return r;
        r = toggle_group(next, comments, state);
    }
    return r;
}

// The next title in the list is an item of rec's area that stays: the area
// header must stay with it while read state is kept.
bool header_keeps_items(TitleRecord* rec, uint16_t keep_unless) {
    if (!settings.read_tracking_mode) return false;
    // Looks at the direct neighbour along next, hidden or not. One item without any of the
    // keep_unless bits is enough to hold the header back.
    const TitleRecord* n = rec->next;
    return n && n->group == rec && !(n->flags & keep_unless);
}

}  // namespace

void set_change_mark() {
    // The index is checked because it is used directly on the file_changed array; outside 0 to
    // kMaxLogFiles there is no byte to set.
    const int f = log_access.cur_file;
    if (f >= 0 && f <= kMaxLogFiles) log_files.file_changed[f] |= 1;
}

bool read_tracking_on() { return settings.read_tracking_mode >= 1 && settings.read_tracking_mode <= 4; }

bool mark_title_read(TitleRecord* rec) {
    if (!rec || !read_tracking_on() || !is_item_kind(rec) || has(rec, title_flag::read)) return false;
    // The bit is set directly, not through title_set_mark as for the selection, delete and tag
    // marks. The early return above keeps an already read title from marking the log as changed.
    rec->flags |= title_flag::read;
    set_change_mark();
    return true;
}

int toggle_selected(TitleRecord* rec) {
    if (!rec || is_end(rec)) return 0;
    // A separator cannot be selected, but the answer is still 1, so that the list's select command
    // moves the cursor past it.
    if (rec->kind == title_kind::separator) return 1;
    title_set_mark(rec, kSelected, !has(rec, kSelected));
    return 1;
}

int select_up_to(TitleRecord* rec) {
    // Taken before the loop, because the first pass flips rec itself. rec must not be null. If rec
    // is unselected, the unselected records before it become selected and the selected ones stay
    // so.
    const bool state = has(rec, kSelected);
    for (TitleRecord* r = rec;;) {
        if (has(r, kSelected) == state) toggle_selected(r);
        if (r->number <= 1) break;
        TitleRecord* p = prev_shown(r);
        if (p == r) break;
        r = p;
    }
    // A room header at the head of the titles ends up unselected, whichever way the walk has just
    // changed the marks.
    TitleRecord* first = title_store.first_title;
    if (first && first->kind == title_kind::room_header && has(first, kSelected)) toggle_selected(first);
    return 1;
}

TitleRecord* select_comment_group(TitleRecord* rec) {
    if (!rec) return nullptr;
    // Outside forum messages there is no group to follow, so one record is toggled. The
    // end-of-data record gives nullptr, on which the caller stays where it is.
    if (rec->kind != title_kind::forum_message) {
        if (toggle_selected(rec) != 1) return nullptr;
        return next_shown(rec);
    }
    // The state before the toggle is passed on, so that the comments change in the same direction
    // as rec.
    const bool state = has(rec, kSelected);
    toggle_selected(rec);
    const TitleInfo* info = title_info(rec);
    const int comments = info ? info->room : 0;
    TitleRecord* next = next_shown(rec);
    if (next == rec) return rec;
    return toggle_group(next, comments, state);
}

TitleRecord* select_uncommented(TitleRecord* rec) {
    if (!rec || rec->kind != title_kind::forum_message) return nullptr;
    // The mark of rec sets the direction: if it was unselected, free-standing messages are
    // selected; if it was selected, they are cleared.
    const bool state = has(rec, kSelected);
    TitleRecord* last = nullptr;
    for (TitleRecord* r = rec; r && !is_end(r);) {
        if (r->number != 0) {
            const TitleInfo* info = title_info(r);
            // A message is in a thread when it has comments (room) or refers to another message
            // (ref_no). Such a message loses its selection whatever the state of rec.
            const bool in_thread = info && (info->room != 0 || info->ref_no != 0);
            if (in_thread) {
                if (has(r, kSelected)) toggle_selected(r);
            } else if (has(r, kSelected) == state) {
                toggle_selected(r);
                // Only changes to free-standing messages are recorded, so the cursor does not land
                // on a threaded message that was merely cleared.
                last = r;
            }
        }
        TitleRecord* n = next_shown(r);
        if (n == r) break;
        r = n;
    }
    return last ? last : rec;
}

int toggle_tag(TitleRecord* rec) {
    if (!rec || is_end(rec) || without_content(rec)) {
        con_message(kMsgCannotTag);
        return 0;
    }
    // A tag is saved with the read state, so the log has to count as changed.
    set_change_mark();
    title_set_mark(rec, title_flag::tagged, !has(rec, title_flag::tagged));
    return 1;
}

TitleRecord* find_tag(TitleRecord* rec, int direction) {
    // The count spares a walk through the whole chain when nothing is tagged.
    if (title_store.tagged_count > 0 && rec) {
        if (direction < 0) {
            for (TitleRecord* r = rec->prev; r; r = r->prev)
                if (r->number != 0 && has(r, title_flag::tagged)) return r;
        } else {
            // Both directions step before testing, so a tagged rec does not find itself and
            // repeated use moves on.
            for (TitleRecord* r = rec; !is_end(r) && r->next;) {
                r = r->next;
                if (r->number != 0 && has(r, title_flag::tagged)) return r;
            }
        }
    }
    con_message(kMsgNoTag);
    return nullptr;
}

int mark_read_up_to(TitleRecord* rec) {
    if (!read_tracking_on() || !rec) return 0;
    // Single-key mode asks no question. The 2 is returned even if rec was already read or is a
    // header, so the cursor moves on in those cases too.
    if (settings.read_mark_flag) {
        mark_title_read(rec);
        return 2;
    }
    if (con_ask_yes_no(kAskReadUpTo) != 1) return 0;
    // Hidden records (number 0) keep their read state; mark_title_read leaves out headers and
    // titles that are already read.
    for (TitleRecord* r = rec; r; r = r->prev)
        if (r->number != 0) mark_title_read(r);
    return 1;
}

int unmark_read_from(TitleRecord* rec) {
    if (!read_tracking_on() || !rec) return 0;
    // The counterpart of mark_title_read: the change mark is set when a bit was really cleared, so
    // an unread title does not cause a save.
    auto unmark = [](TitleRecord* r) {
        if (!is_item_kind(r) || !has(r, title_flag::read)) return;
        r->flags &= static_cast<uint16_t>(~title_flag::read);
        set_change_mark();
    };
    if (settings.read_mark_flag) {
        unmark(rec);
        return 2;
    }
    if (con_ask_yes_no(kAskUnreadFrom) != 1) return 0;
    for (TitleRecord* r = rec; r; r = r->next) {
        if (r->number != 0) unmark(r);
        if (is_end(r)) break;
    }
    return 1;
}

int designate_selected_for_deletion(TitleRecord* current) {
    TitleStore& s = title_store;
    // The count decides between the two uses of the command: a selection anywhere takes precedence
    // over current.
    if (s.selected_count > 0) {
        char q[80];
        std::snprintf(q, sizeof q, kAskDesignate, static_cast<long>(s.selected_count));
        if (con_ask_yes_no(q) != 1) return 0;
        // title_set_mark keeps the count up to date, so the walk ends at the last selected record
        // instead of running through the whole list.
        for (TitleRecord* r = s.first_title; r && s.selected_count > 0 && !is_end(r); r = r->next) {
            if (!has(r, kSelected)) continue;
            // The selection goes even when the record is then not designated, for instance a
            // header that has to stay.
            title_set_mark(r, kSelected, false);
            // The walk runs forward, so an item after its header is still selected when the header
            // is tested and will be designated later; it does not hold the header. With header and
            // first item both selected, both are designated; with the header alone selected, an
            // undesignated item keeps it.
            if (!has(r, kDeleted) && !header_keeps_items(r, kSelected | kDeleted)) title_set_mark(r, kDeleted, true);
        }
        return 1;
    }
    if (!current) return 0;
    // Taking a designation back is tried first, so the refusals below apply only to setting one.
    if (has(current, kDeleted)) {
        title_set_mark(current, kDeleted, false);
        return 2;
    }
    if (is_end(current)) return 0;
    // A separator and a header that must stay are left unchanged, but the answer is 2, so the
    // cursor moves on as after a change.
    if (current->kind == title_kind::separator) return 2;
    // Nothing is selected on this path, so only an existing designation of the next item lets the
    // header go.
    if (header_keeps_items(current, kDeleted)) return 2;
    title_set_mark(current, kDeleted, true);
    return 2;
}

int cancel_all_selections() {
    TitleStore& s = title_store;
    if (s.selected_count == 0) {
        con_message(kMsgNothingToCancel);
        return 0;
    }
    char q[80];
    std::snprintf(q, sizeof q, kAskCancelSelections, static_cast<long>(s.selected_count));
    if (con_ask_yes_no(q) == 1) {
        for (TitleRecord* r = s.first_title; r && s.selected_count > 0 && !is_end(r); r = r->next)
            title_set_mark(r, kSelected, false);
    }
    // Also reached after an answer of no; the 1 makes the list draw itself again.
    return 1;
}

int cancel_delete_designations() {
    TitleStore& s = title_store;
    if (s.deleted_count == 0) {
        con_message(kMsgNothingToCancel);
        return 0;
    }
    int both = 0;
    // Counted first, because the question must name the number that will really be cancelled.
    for (TitleRecord* r = s.first_title; r && !is_end(r); r = r->next)
        if (has(r, kSelected) && has(r, kDeleted)) ++both;
    const bool only_selected = both > 0;
    // With 5 designated and 2 of them selected, the question names 2 and the other 3 stay
    // designated. With none selected, all 5 are cancelled.
    int k = only_selected ? both : static_cast<int>(s.deleted_count);
    char q[80];
    std::snprintf(q, sizeof q, kAskCancelDesignations, static_cast<int>(static_cast<int16_t>(k)));
    if (con_ask_yes_no(q) == 1) {
        // k doubles as the number still to be found, so the walk stops after the last one.
        for (TitleRecord* r = s.first_title; r && k > 0 && !is_end(r); r = r->next) {
            if (only_selected) {
                if (!has(r, kSelected) || !has(r, kDeleted)) continue;
                // The selection served to choose these records and is used up together with the
                // designation.
                title_set_mark(r, kSelected, false);
            } else if (!has(r, kDeleted)) {
                continue;
            }
            title_set_mark(r, kDeleted, false);
            --k;
        }
    }
    return 1;
}

}  // namespace rova
