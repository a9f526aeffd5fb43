// Moves over the shown records and the page arithmetic of the title list.
#include "screen/navigation.h"

#include "reader/read_driver.h"
#include "screen/screen_state.h"
#include "store/title_store.h"

namespace rova {

ListState list_state;

void list_state_reset() { list_state = ListState{}; }

int list_page_rows() {
    // With 25 lines this gives 21 rows. A very small screen still gets one row, so the page
    // arithmetic does not see zero or less.
    const int p = screen_state.screen_lines - 4;
    return p < 1 ? 1 : p;
}

TitleRecord* view_first_record() { return title_store.view_first; }
TitleRecord* view_end_record() { return title_store.last_title; }

bool is_view_end(const TitleRecord* rec) {
    return rec == nullptr || rec->kind == title_kind::end_of_data || rec->next == nullptr;
}

TitleRecord* next_shown(TitleRecord* rec) {
    if (!rec || rec->kind == title_kind::end_of_data) return rec;
    // Must come before next is followed: the reader may not have linked the following titles yet,
    // and the walk would take the last loaded one for the end.
    ensure_titles_loaded(static_cast<int32_t>(rec->number) + screen_state.screen_lines);
    for (TitleRecord* r = rec->next; r; r = r->next)
        if (r->number != 0 || r->kind == title_kind::end_of_data) return r;
    // Getting rec back is the sign for no further record. Callers compare the result with their
    // argument and must stop on equality, or they loop forever.
    return rec;
}

TitleRecord* prev_shown(TitleRecord* rec) {
    if (!rec || rec->number == 1) return rec;
    for (TitleRecord* r = rec->prev; r; r = r->prev) {
        if (r->number != 0) return r;
        // view_first is itself tested before the walk stops, so it can be returned, but nothing in
        // front of the view is.
        if (r == title_store.view_first) break;
    }
    return rec;
}

TitleRecord* forward_shown(TitleRecord* rec, int n) {
    for (int i = 0; i < n; ++i) {
        TitleRecord* r = next_shown(rec);
        if (r == rec) break;
        rec = r;
    }
    return rec;
}

TitleRecord* back_shown(TitleRecord* rec, int n) {
    for (int i = 0; i < n; ++i) {
        TitleRecord* r = prev_shown(rec);
        if (r == rec) break;
        rec = r;
    }
    return rec;
}

TitleRecord* first_shown() {
    TitleRecord* r = title_store.view_first;
    while (r && r->number == 0 && r->kind != title_kind::end_of_data) {
        // When all records loaded so far are hidden, more are requested until a shown one, the end
        // record or the end of the chain turns up.
        if (!r->next) ensure_titles_loaded(title_store.title_count + screen_state.screen_lines);
        if (!r->next) break;
        r = r->next;
    }
    return r;
}

TitleRecord* last_shown_title() {
    ensure_titles_loaded(kTitleLimit);
    TitleRecord* end = title_store.last_title;
    if (!end) return nullptr;
    // Without an end-of-data record the last title is itself the answer, provided it is shown.
    if (end->kind != title_kind::end_of_data) return end->number ? end : prev_shown(end);
    return prev_shown(end);
}

bool on_page(const TitleRecord* rec) {
    const TitleRecord* top = list_state.page_top;
    const TitleRecord* bottom = list_state.page_bottom;
    if (!rec || !top || !bottom) return false;
    // Shown records are compared by number, so no walk along the chain is needed.
    return rec->number >= top->number && rec->number <= bottom->number;
}

void fit_page() {
    TitleRecord* r = list_state.page_top;
    const int rows = list_page_rows();
    // Starts at 1 because page_top already takes a row: 21 rows mean at most 20 steps.
    for (int i = 1; r && i < rows; ++i) {
        TitleRecord* n = next_shown(r);
        if (n == r) break;
        r = n;
    }
    list_state.page_bottom = r;
}

void center_on(TitleRecord* rec) {
    list_state.current = rec;
    if (rec) ensure_titles_loaded(static_cast<int32_t>(rec->number) + screen_state.screen_lines);
    // The first page is tried first. With 21 rows and record 30 it does not reach, so the page
    // becomes records 10 to 30.
    list_state.page_top = first_shown();
    fit_page();
    if (!rec || on_page(rec)) return;
    // Beyond the first page the target ends up on the last row: the page
    // starts rows - 1 shown records before it.
    list_state.page_top = back_shown(rec, list_page_rows() - 1);
    fit_page();
}

}  // namespace rova
