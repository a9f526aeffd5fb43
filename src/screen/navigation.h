// Moving over the shown records of the title list, and the list's page.
//
// The view is the chain of TitleRecords from title_store.view_first along
// `next` to the end of the loaded titles: the end-of-data record (kind 255)
// once the reader has finished, else the last title read so far. A record
// is shown when its `number` is not 0 (the narrowed views of search, tree
// and ID set 0 on the records they hide).
//
// Moving the cursor and positioning the page are separate steps: the moves
// here only compute records (asking the reader for titles as they go), and
// center_on / fit_page compute the page; drawing is the title list's.
//
// The list state lives here rather than in the title list because the
// content view and the frame read it too: the view re-centres the list
// after a filter, the labels ask whether the list is the active screen.
#pragma once

#include <cstdint>

namespace rova {

struct TitleRecord;

struct ListState {
    TitleRecord* current = nullptr;      // the record under the cursor
    TitleRecord* page_top = nullptr;     // first record on the page
    TitleRecord* page_bottom = nullptr;  // last record on the page (the end record when the view ends on it)
    // The title list, not the content view, is the screen in front: the
    // labels show <ﾌｧｲﾙ / ﾌｧｲﾙ> / ﾌｧｲﾙ# and the list-only commands.
    bool list_active = false;
    // 書終 is quitting: the exit processing rewrites the log even without
    // designations. Set only for the duration of that quit.
    bool forced_end = false;
};

extern ListState list_state;

void list_state_reset();

// Text rows of a page: screen_lines - 4 (rows 3 to screen_lines - 2).
int list_page_rows();

// The view's first record (title_store.view_first) and its last loaded
// record (title_store.last_title: the end-of-data record once loaded).
TitleRecord* view_first_record();
TitleRecord* view_end_record();

// True for the record the view ends with: the end-of-data record, or, while
// the log is still being read, the last record loaded so far.
bool is_view_end(const TitleRecord* rec);

// The next shown record after rec, stopping at the end of the view; titles
// are first loaded up to rec's number + screen_lines. rec itself at the end.
TitleRecord* next_shown(TitleRecord* rec);
// The shown record before rec, stopping at number 1 (rec itself there).
TitleRecord* prev_shown(TitleRecord* rec);
// next_shown / prev_shown n times.
TitleRecord* forward_shown(TitleRecord* rec, int n);
TitleRecord* back_shown(TitleRecord* rec, int n);

// The first shown record of the view (number 1, or the end record of an
// empty view) and the last shown record before the end-of-data record
// (loads every title).
TitleRecord* first_shown();
TitleRecord* last_shown_title();

// current = rec, then the page is positioned so that it holds rec: loads
// titles up to rec's number + screen_lines, starts from the view's first
// record and moves page_top on one shown record at a time until rec is on
// the page (a record beyond the first page ends on the last row).
void center_on(TitleRecord* rec);

// page_bottom for the page_top in force: the last shown record that fits on
// the rows, or the end record when the view ends first.
void fit_page();

// True when rec lies on the page (page_top <= rec <= page_bottom by number).
bool on_page(const TitleRecord* rec);

}  // namespace rova
