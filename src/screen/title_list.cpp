// The title list screen: the start position, drawing the page with its
// marks, the key loop, the list's action of every command (list_command,
// the list column of the command table), the return from the content view,
// quitting and the moves between the log files of the run.
#include "screen/title_list.h"

#include <cstring>

#include "config/run_options.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "screen/auto_display.h"
#include "screen/command_actions.h"
#include "screen/commands.h"
#include "screen/con_hooks.h"
#include "screen/console.h"
#include "screen/content_view.h"
#include "screen/frame.h"
#include "screen/help.h"
#include "screen/keyboard.h"
#include "screen/labels.h"
#include "screen/list_actions.h"
#include "screen/marks.h"
#include "screen/navigation.h"
#include "screen/screen_state.h"
#include "screen/screen_texts.h"
#include "screen/type_display.h"
#include "store/title_store.h"

namespace rova {
namespace {

constexpr const char* kAskQuit = "終了してもいいですか"_sj;
constexpr const char* kMsgNoFile = "ﾌｧｲﾙがありません"_sj;

constexpr int kFileNameCap = 51;  // the file-name prompt: 50 bytes

ListState& L = list_state;

bool is_end(const TitleRecord* r) { return r && r->kind == title_kind::end_of_data; }
bool is_header(const TitleRecord* r) { return r->kind >= title_kind::first_header; }
bool has(const TitleRecord* r, uint16_t f) { return (r->flags & f) != 0; }
bool reader_finished() { return reader.reader_state == kReaderFinished; }

bool without_content(TitleRecord* r) {
    const TitleInfo* i = title_info(r);
    return i && i->start_pos == i->end_pos;
}

// Row 23 on a 25-line screen. Titles stand on rows 3 to 23, the 21 rows that list_page_rows
// counts.
int last_text_row() { return screen_state.screen_lines - 2; }

// Walking the whole list along `next` while the reader may still add to it.
TitleRecord* next_loaded(TitleRecord* r) {
    // Reading is asked for only at the last loaded record, and goes a screenful past the titles
    // known so far. The result can still be nullptr, which callers have to test.
    if (!r->next && !is_end(r) && !reader_finished())
        ensure_titles_loaded(title_store.title_count + screen_state.screen_lines);
    return r->next;
}

// The first shown record from r on (r itself when shown).
TitleRecord* shown_from(TitleRecord* r) {
    // The end-of-data record stops the walk whatever its number, so a view with nothing shown
    // after r yields the end record.
    while (r && r->number == 0 && !is_end(r)) {
        TitleRecord* n = next_loaded(r);
        if (!n) break;
        r = n;
    }
    return r;
}

// ---------------------------------------------------------------- start

TitleRecord* start_first_unread() {
    // If every title is read, the end-of-data record is returned and the list opens at its end.
    for (TitleRecord* r = view_first_record(); r; r = next_loaded(r))
        if (is_end(r) || (r->number != 0 && !is_header(r) && !has(r, title_flag::read))) return r;
    return view_end_record();
}

TitleRecord* start_after_last_read() {
    TitleRecord* first = view_first_record();
    // Two walks: back from the end to the last title that is read, then forward to the first shown
    // record after it that is not. With titles 1, 2 and 5 read, the start is 6, not 3.
    TitleRecord* r = view_end_record();
    while (r && r != first && !(r->number != 0 && !is_header(r) && has(r, title_flag::read))) r = r->prev;
    // Reaching the first record counts as having found no read title.
    if (!r || r == first) return first;
    // Headers are not excluded here, so an unread area header right after the last read title
    // becomes the start.
    for (; r; r = r->next)
        if (is_end(r) || (r->number != 0 && !has(r, title_flag::read))) return r;
    return view_end_record();
}

// n > 0: the first n items become read; the list starts after them.
TitleRecord* start_after_items(int32_t n) {
    TitleRecord* r = view_first_record();
    int32_t counted = 0;
    while (r && counted < n && !is_end(r)) {
        // Kinds from deleted_stretch up are stepped over without being counted or marked. Titles
        // that were read before do count, so n is a position in the log, not a number of new
        // marks.
        if (r->kind < title_kind::deleted_stretch) {
            if (!has(r, title_flag::read)) {
                r->flags |= title_flag::read;
                set_change_mark();
            }
            ++counted;
        }
        TitleRecord* next = next_loaded(r);
        // With fewer than n items in the log, the last record reached is the result.
        if (!next) break;
        r = next;
    }
    return r;
}

TitleRecord* find_message(int32_t msg_no) {
    // Searches from first_title, not from the start of the view, loading titles as it goes. Hidden
    // records are passed over, since the cursor cannot stand on them.
    for (TitleRecord* r = title_store.first_title; r; r = next_loaded(r)) {
        if (r->number != 0 && !is_end(r)) {
            const TitleInfo* i = title_info(r);
            if (i && i->msg_no == static_cast<uint32_t>(msg_no)) return r;
        }
        if (is_end(r)) break;
    }
    return nullptr;
}

// ------------------------------------------------------------- drawing

// Mark character and colour index (normal line; the cursor line is + 1).
void line_look(TitleRecord* r, char* mark, int* color) {
    // The order of the tests is the order of precedence: delete and selection marks hide the read
    // mark. The tag colour comes last and replaces the colour but not the mark, so a selected and
    // tagged title shows '+' in colour 26, or 27 under the cursor.
    const uint16_t sel = title_flag::selected, del = title_flag::delete_mark;
    *mark = ' ';
    // A separator that does have content falls through to the marks below like an ordinary title.
    if (r->kind == title_kind::separator && without_content(r)) {
        *color = 8;
    } else if (is_end(r)) {
        *color = 10;
    } else if ((r->flags & (sel | del)) == del) {
        *mark = 'd';
        *color = 22;
    } else if ((r->flags & (sel | del)) == sel) {
        *mark = '+';
        *color = 20;
    } else if ((r->flags & (sel | del)) == (sel | del)) {
        *mark = '*';
        *color = 24;
    } else if (read_tracking_on() && has(r, title_flag::read)) {
        *mark = '-';
        *color = 28;
    } else {
        *color = is_header(r) ? 4 : 6;
    }
    if (has(r, title_flag::tagged)) *color = 26;
}

void fill_rows(int from_row) {
    // A from_row below the last text row draws nothing, which is the case for a full page.
    for (int row = from_row; row <= last_text_row(); ++row) {
        con_locate(1, row);
        con_fill_line(6);
    }
}

// After a resize: the page, and what each pass of the key loop draws.
void draw_status();
void redraw_hook() {
    // The page is drawn without a cursor line; draw_status adds it, so both are needed when the
    // screen is redrawn between two keys.
    list_redraw();
    draw_status();
}
void load_all_hook() { ensure_titles_loaded(kTitleLimit); }
void background_hook() { read_titles(settings.reread_count, kReadBackground); }

// ---------------------------------------------------------------- moves

// current = r, the page around it, and the whole screen again.
int move_to(TitleRecord* r) {
    // A null record means there is nowhere to go. That lets the commands pass on the result of a
    // search without testing it first.
    if (!r) return kStay;
    center_on(r);
    list_redraw();
    return kStay;
}

// The cursor moves within the page: only the old cursor line is redrawn.
void move_quiet(TitleRecord* r) {
    // Must run before current changes, while it still names the old line. The new cursor line
    // appears when the key loop next calls draw_status.
    draw_list_line(L.current, false);
    L.current = r;
}

// ---------------------------------------------------- leaving the list

// The exit processing; the log stays open only when it was rewritten (the
// rewrite has closed it itself).
void leave_log() {
    if (list_actions.finish_log_file(0) != 1) log_close();
}

// 終了: the question, and the list ends or stays.
int quit_list() {
    // A run that ends from outside (a signal, the terminal gone) quits
    // without the question.
    if (list_actions.finish_log_file(0) == 1 || !settings.confirm_quit || con_terminating() ||
        con_ask_yes_no(kAskQuit) == 1) {
        // The conditions are tried from left to right: the exit processing runs first in every
        // case, and the question comes only if the log was not rewritten, confirmation is set and
        // the run is not being ended from outside.
        log_close();
        return kListQuit;
    }
    // The read state has just been saved; it is not changed since.
    const int f = log_access.cur_file;
    if (f >= 0 && f <= kMaxLogFiles) log_files.file_changed[f] = 0;
    ensure_titles_loaded(static_cast<int32_t>(L.page_bottom->number) + screen_state.screen_lines);
    // The answer was no: the list stays open with the cursor on the same record.
    center_on(L.current);
    list_redraw();
    return kStay;
}

bool file_exists(int n) {
    // A number without a path, a path that cannot be found and a directory all count as no file.
    const char* path = log_file_path(n);
    FileStatus st;
    return path && path[0] && dos_stat(path, &st) && !st.is_dir;
}

// The run joins every file into one list: the first record of file n on
// (forward) or the last record of file n or before (backward).
TitleRecord* record_of_file(int n, int direction) {
    // The records of the wanted file may lie beyond the titles read so far, so everything is
    // loaded before the search.
    ensure_titles_loaded(kTitleLimit);
    if (direction < 0) {
        for (TitleRecord* r = view_end_record(); r; r = r->prev) {
            if (r->number == 0 || is_end(r)) continue;
            const TitleInfo* i = title_info(r);
            // The comparison is <= so that a file without shown titles falls back to the nearest
            // earlier one. Record 1 is accepted in any case, as there is nothing before it.
            if ((i && i->file_no <= n) || r->number == 1) return r;
        }
        return first_shown();
    }
    for (TitleRecord* r = view_first_record(); r; r = r->next) {
        if (r->number == 0) continue;
        const TitleInfo* i = title_info(r);
        // Likewise >= goes on to a later file: if file 3 shows nothing, its place is taken by the
        // first record of file 4, or by the end record.
        if (is_end(r) || (i && i->file_no >= n)) return r;
    }
    return view_end_record();
}

void upper_single_bytes(char* s) {
    for (int i = 0; s[i]; ++i) {
        // The second byte of a Shift-JIS pair can have the value of a lower-case letter (0x61 is
        // 'a'), so pairs are skipped whole; changing that byte would turn the character into
        // another one.
        if (sjis_pair_at(s, i)) {
            ++i;
        } else if (s[i] >= 'a' && s[i] <= 'z') {
            s[i] = static_cast<char>(s[i] - 'a' + 'A');
        }
    }
}

// ------------------------------------------- back from the content view

// After the view: labels rebuilt, row 2 drawn again, the list in front.
void back_in_list() {
    // Has to come first, since the labels built next depend on whether the list is the screen in
    // front.
    L.list_active = true;
    con_build_key_labels();
    con_clear_title_cache();
}

bool before_last_shown(TitleRecord* r) {
    // False on the last title as well as on the end record: there the next shown record is the
    // end, or rec itself.
    TitleRecord* n = next_shown(r);
    return n != r && !is_end(n);
}

int open_view() {
    // Each pass shows one title. A continue opens the view again on the new current, so moving
    // between titles does not pass through the list; a return brings the list back.
    for (;;) {
        const int r = content_view_run(L.current);
        // Done before the result is looked at, so that every way out finds the list in front.
        back_in_list();
        switch (r) {
            case kViewNext: {
                if (before_last_shown(L.current)) {
                    // The step comes before the test, so the title just left is not chosen again.
                    // is_unread_target decides under the jump mode in force where to stop.
                    TitleRecord* t = L.current;
                    do {
                        TitleRecord* n = next_shown(t);
                        if (n == t) break;
                        t = n;
                    } while (!is_unread_target(t, screen_state.jump_mode));
                    // If no target is left, the walk runs to the end-of-data record, which cannot
                    // be opened; the list is then shown with the cursor there.
                    L.current = t;
                    if (!is_end(t)) continue;
                }
                return move_to(L.current);
            }
            case kViewPrevious: {
                if (L.current->number > 1) {
                    // Going back differs at the limit: when no target is found, the walk stops at
                    // the first shown record, and that one is opened.
                    TitleRecord* t = L.current;
                    do {
                        TitleRecord* p = prev_shown(t);
                        if (p == t) break;
                        t = p;
                    } while (!is_unread_target(t, screen_state.jump_mode));
                    L.current = t;
                    continue;
                }
                // Going back from the first record leaves the view and shows the first page.
                L.current = L.page_top = first_shown();
                fit_page();
                list_redraw();
                return kStay;
            }
            case kViewJumpForward:
            case kViewJumpBackward: {
                TitleRecord* t = L.current;
                // The target was flagged beforehand, and the walk tests the current record too.
                // Only the direction is taken from the result code.
                while (!has(t, title_flag::jump_target)) {
                    TitleRecord* n = r > 0 ? next_shown(t) : prev_shown(t);
                    if (n == t) break;
                    t = n;
                }
                // The walk ended without a flagged record, for example because it is hidden; the
                // list comes back on the old title.
                if (!has(t, title_flag::jump_target)) return move_to(L.current);
                // The flag is good for one jump. Left set, it would stop a later jump at this
                // record.
                t->flags &= static_cast<uint16_t>(~title_flag::jump_target);
                L.current = t;
                continue;
            }
            case kViewLogChanged: return kListReload;
            case kViewLogDeleted: return kListDeleted;
            default: break;
        }
        // Back to the list where it was, or on to the next title with content.
        if (settings.return_flag && before_last_shown(L.current)) {
            // Titles without content are stepped over, but not past the last title: if 8 is
            // current, 9 is empty and 10 is not, the cursor goes to 10.
            TitleRecord* t = next_shown(L.current);
            while (without_content(t) && before_last_shown(t)) t = next_shown(t);
            return move_to(t);
        }
        // Moving inside the view can have taken the cursor off the page; the page then starts with
        // that title. Otherwise the page stays as it was.
        if (!on_page(L.current)) L.page_top = L.current;
        fit_page();
        list_redraw();
        return kStay;
    }
}

void draw_status() {
    TitleRecord* end = view_end_record();
    const int end_no = end ? end->number : 0;
    con_draw_status(0, L.current, L.current->number, end_no, L.page_bottom ? L.page_bottom->number : 0, end_no);
    // The cursor line is drawn here, once per pass of the key loop. For this reason the move
    // commands redraw only the line they leave.
    draw_list_line(L.current, true);
}

}  // namespace

// ------------------------------------------------------------ the commands

namespace list_command {

int up(int) {
    // Drawn plain before anything moves, because the row is worked out from the present page_top.
    // After a scroll the old cursor colours would otherwise remain on the screen.
    draw_list_line(L.current, false);
    if (L.current->number > L.page_top->number) {
        L.current = prev_shown(L.current);
        return kStay;
    }
    // The cursor is on the top row, so the page itself moves back by one record.
    TitleRecord* p = prev_shown(L.page_top);
    if (p == L.page_top) return kStay;
    L.page_top = L.current = p;
    fit_page();
    con_normal();
    // The lines already on the screen are scrolled instead of drawn again; only the new top line
    // is missing, and the next statement draws it.
    con_scroll(1, 1, 3, 80, last_text_row());
    draw_list_line(L.page_top, false);
    return kStay;
}

int down(int) {
    draw_list_line(L.current, false);
    if (L.current->number < L.page_bottom->number) {
        L.current = next_shown(L.current);
        return kStay;
    }
    // The view already ends on this page and the cursor is on its last line, so there is nothing
    // to scroll in.
    if (is_end(L.page_bottom)) return kStay;
    // A small reserve is loaded in advance, so that scrolling line by line does not run into the
    // end of the loaded titles.
    ensure_titles_loaded(static_cast<int32_t>(L.current->number) + 5);
    TitleRecord* n = next_shown(L.current);
    if (n == L.current) return kStay;
    // Top and cursor each advance by one record, which keeps the cursor on the same row while the
    // text scrolls up.
    L.page_top = next_shown(L.page_top);
    L.current = n;
    con_normal();
    con_scroll(0, 1, 3, 80, last_text_row());
    fit_page();
    // The row of the new last record: page 5 to 25 gives 25 - 5 + 3 = 23, the last row on 25
    // lines. On a shorter page the scrolled-in row belongs to no record and is blanked instead.
    const int row = L.page_bottom->number - L.page_top->number + 3;
    if (row == last_text_row()) {
        draw_list_line(L.page_bottom, false);
    } else {
        con_locate(1, last_text_row());
        con_fill_line(6);
    }
    return kStay;
}

int left(int) {
    if (L.current->number <= 1) return kStay;
    const int rows = list_page_rows();
    // The distance of the cursor from the top row, used below to put it back on a comparable row
    // of the new page.
    int d = L.current->number - L.page_top->number;
    const uint8_t mode = settings.page_scroll_mode;
    if (mode == 3) {
        // Mode 3 keeps one line in common between pages: with 21 rows and top 41, the new page is
        // 21 to 41. The cursor stays on its record if that is still visible, else it goes to the
        // bottom line.
        TitleRecord* top = back_shown(L.page_top, rows - 1);
        // Already on the first page: the key takes the cursor to the top line instead.
        if (top == L.page_top) {
            L.current = L.page_top;
        } else {
            L.page_top = top;
            fit_page();
            if (L.current->number > L.page_bottom->number) L.current = L.page_bottom;
        }
    } else {
        // Mode 1 moves by half a page, the other modes by a full one: 10 or 21 records with 21
        // rows. In mode 1 a cursor 7 rows below the top lands 3 rows below the new top.
        TitleRecord* top = back_shown(L.page_top, mode == 1 ? rows / 2 : rows);
        // At the first page nothing moves, and the cursor is then left where it is.
        const bool moved = top != L.page_top;
        if (mode == 1) d /= 2;
        L.page_top = top;
        fit_page();
        // Half pages keep the cursor at half its distance from the top.
        if (moved && (mode == 1 || !on_page(L.current))) L.current = forward_shown(L.page_top, d);
    }
    list_redraw();
    return kStay;
}

int right(int) {
    if (is_end(L.current)) return kStay;
    // Loaded before the new top is looked for; otherwise the step would end at the last loaded
    // title in the middle of a log.
    ensure_titles_loaded(static_cast<int32_t>(L.page_bottom->number) + screen_state.screen_lines);
    const int rows = list_page_rows();
    int d = L.current->number - L.page_top->number;
    const uint8_t mode = settings.page_scroll_mode;
    if (mode == 3) {
        // The end of the view is already visible, so the key takes the cursor to the last title.
        if (is_end(L.page_bottom)) {
            L.current = last_shown_title();
        } else {
            // The mirror of left: the bottom line of the full page becomes the top line of the
            // next, and a cursor left above the page moves to its top.
            TitleRecord* top = forward_shown(L.page_top, rows - 1);
            if (top == L.page_top) {
                L.current = L.page_bottom;
            } else {
                L.page_top = top;
                fit_page();
                if (L.current->number < L.page_top->number) L.current = L.page_top;
            }
        }
    } else {
        // forward_shown stops at the end of the view, so the last step may be shorter than asked.
        TitleRecord* top = forward_shown(L.page_top, mode == 1 ? rows / 2 : rows);
        const bool moved = top != L.page_top;
        if (mode == 1) d /= 2;
        L.page_top = top;
        fit_page();
        if (moved && (mode == 1 || L.current->number < L.page_top->number))
            L.current = forward_shown(L.page_top, d);
    }
    list_redraw();
    return kStay;
}

int top(int) {
    TitleRecord* first = first_shown();
    // On the first page only the cursor moves, and the full redraw is saved.
    if (L.page_top == first) {
        move_quiet(L.page_top);
        return kStay;
    }
    L.current = L.page_top = first;
    fit_page();
    list_redraw();
    return kStay;
}

int last(int) {
    ensure_titles_loaded(kTitleLimit);
    // Titles loaded just now can lengthen a page that was cut short, so page_bottom is worked out
    // again before it is tested.
    fit_page();
    TitleRecord* last = last_shown_title();
    // With the end record on the page, the last title is the line above it, so the cursor can move
    // without a redraw.
    if (is_end(L.page_bottom)) {
        move_quiet(last);
        return kStay;
    }
    L.current = last;
    // screen_lines - 5 is one less than the rows of a page: with 25 lines the top lies 20 records
    // before the last title, which so lands on the bottom row.
    L.page_top = back_shown(last, screen_state.screen_lines - 5);
    fit_page();
    list_redraw();
    return kStay;
}

int plus50(int) {
    // Covers the 49 steps and a screenful after them, so the page around the target can be filled.
    ensure_titles_loaded(static_cast<int32_t>(L.current->number) + 49 + screen_state.screen_lines);
    // 49 steps, counting the current title as the first of the fifty: from 10 the cursor goes to
    // 59. Past the end it stops on the last title, not on the end record.
    TitleRecord* t = forward_shown(L.current, 49);
    if (is_end(t)) t = last_shown_title();
    return move_to(t);
}

// 親← / 親→: the nearest area header before or after the cursor.
int parent(int direction) {
    TitleRecord* r = L.current;
    for (;;) {
        // Hidden records are not considered, as both moves go over shown ones.
        TitleRecord* n = direction < 0 ? prev_shown(r) : next_shown(r);
        if (n == r) break;
        r = n;
        if (r->kind >= title_kind::first_header && r->kind != title_kind::separator) break;
    }
    // The loop can also end because the view does, so the record is tested again; if it does not
    // qualify, the cursor stays.
    if (r != L.current && r->kind >= title_kind::first_header && r->kind != title_kind::separator) return move_to(r);
    return kStay;
}

// 未← / 未→: the nearest unread title, searched as jump mode 2 does.
int unread(int direction) {
    TitleRecord* r = L.current;
    for (;;) {
        TitleRecord* n = direction < 0 ? prev_shown(r) : next_shown(r);
        // No unread title in this direction: the cursor stays, whatever was passed on the way.
        if (n == r) return kStay;
        r = n;
        // The fixed 2 makes the command independent of the jump mode the user has set.
        if (is_unread_target(r, 2)) return move_to(r);
    }
}

int file_step(int direction) {
    // In a joined list the file is that of the title under the cursor; the end record may have no
    // information, and then the run's current file is used.
    const TitleInfo* info = title_info(L.current);
    const int no = info ? info->file_no : log_files.current_index;
    // 0 stands for none found, since file numbers start at 1. Missing files are passed over: from
    // file 2 with 3 missing, the next one is 4.
    int target = 0;
    if (direction < 0) {
        for (int n = no - 1; n >= 1 && !target; --n)
            if (file_exists(n)) target = n;
    } else {
        for (int n = no + 1; n <= log_files.file_count && !target; ++n)
            if (file_exists(n)) target = n;
    }
    if (!target) {
        con_message(kMsgNoFile);
        return kStay;
    }
    // Below start mode 8 the list holds one log, so it is left and the result tells the caller
    // which way to go. From 8 on the files share one list and the cursor simply moves to the
    // wanted one.
    if (settings.start_mode < 8) {
        leave_log();
        return direction < 0 ? kListPrevFile : kListNextFile;
    }
    return move_to(record_of_file(target, direction));
}

int file_choose(int) {
    if (log_files.file_count <= 1) {
        char name[kFileNameCap] = {};
        if (!list_actions.ask_file_name(kPromptLogName, name, sizeof name)) return kStay;
        // The name is put into capitals before it is looked up and handed on, so both uses see the
        // same spelling.
        upper_single_bytes(name);
        FileStatus st;
        // The installed prompt lists a directory and answers with a file
        // chosen there; a directory coming back is no log.
        if (!dos_stat(name, &st) || st.is_dir) {
            con_message(kMsgNoFile);
            return kStay;
        }
        // The present log is left only after the typed name has proved to be a file; a wrong name
        // leaves the list as it was.
        leave_log();
        log_files_set_current(name);
        return kListTypedFile;
    }
    const int n = list_actions.choose_log_file();
    // Covers a cancelled selector (0) as well as a number outside the run.
    if (n < 1 || n > log_files.file_count) {
        list_redraw();
        return kStay;
    }
    if (settings.start_mode < 8) {
        leave_log();
        // The file number is itself the result of the list, from 1 to file_count.
        return n;
    }
    return move_to(record_of_file(n, 1));
}

int tag_move(int direction) { return move_to(find_tag(L.current, direction)); }

int tag(int) {
    if (toggle_tag(L.current)) list_redraw();
    return kStay;
}

int select(int) {
    // On the end-of-data record nothing was toggled, so the cursor does not move either.
    if (toggle_selected(L.current) == 0) return kStay;
    // down first draws the line being left, which also brings its new mark onto the screen.
    return down(0);
}

int select_up_to(int) {
    // The qualifier is needed: inside this namespace the plain name finds the command itself,
    // which takes an int.
    rova::select_up_to(L.current);
    return move_to(L.current);
}

int select_group(int) {
    // The normal view has no comment tree to follow, so the command does nothing there.
    if (screen_state.screen_mode == 1) return kStay;
    // The cursor goes to the record after the group, so repeating the key works through the groups
    // one by one.
    return move_to(select_comment_group(L.current));
}

int select_uncommented(int) {
    if (screen_state.screen_mode == 1) return kStay;
    return move_to(rova::select_uncommented(L.current));
}

int commented(int) { return move_to(list_actions.find_commented(L.current)); }

// 既ｾｯﾄ, 既ｷｬﾝ and 削除: 1 the list changed, 2 and the cursor goes on.
int after_marks(int r) {
    if (r == 1) list_redraw();
    // down draws the line being left with its new mark, so a change to one title needs no full
    // redraw. A result of 0 leaves the screen alone.
    if (r == 2) return down(0);
    return kStay;
}
int read_set(int) { return after_marks(mark_read_up_to(L.current)); }
int read_cancel(int) { return after_marks(unmark_read_from(L.current)); }
int designate(int) { return after_marks(designate_selected_for_deletion(L.current)); }

int cancel_selections(int) {
    // The result is also 1 after an answer of no, and the list is then redrawn unchanged.
    if (cancel_all_selections()) list_redraw();
    return kStay;
}

int cancel_deletions(int) {
    if (cancel_delete_designations()) list_redraw();
    return kStay;
}

int jump(int) {
    // Cycles 0, 1, 2 and back to 0. The redraw shows the labels and the header for the new mode.
    screen_state.jump_mode = static_cast<int16_t>((screen_state.jump_mode + 1) % 3);
    list_redraw();
    return kStay;
}

int open(int) { return open_view(); }

int auto_display(int) {
    // Kept so that a run that returns no record puts the cursor back on the title it started from.
    TitleRecord* const cur = L.current;
    TitleRecord* r = auto_display_run(cur);
    back_in_list();
    return move_to(r ? r : cur);
}

int type(int) {
    type_display(L.current);
    list_redraw();
    return kStay;
}

int search(int) {
    if (list_actions.search_filter(0) == 1) {
        // A new view has its own set of shown records, so the old cursor and page are dropped and
        // the list starts at the first match.
        L.current = L.page_top = shown_from(view_first_record());
        fit_page();
    }
    // Redrawn in either case, also when no new view was built.
    list_redraw();
    return kStay;
}

int search_step(int direction) { return move_to(list_actions.search_step(L.current, direction, 0)); }

int id(int) {
    // Narrowing hides records and renumbers the shown ones, so the page is computed afresh around
    // the cursor, not just redrawn.
    if (list_actions.id_filter() == 1) return move_to(L.current);
    return kStay;
}

int tree_id(int) {
    if (list_actions.id_tree_filter() == 1) return move_to(L.current);
    return kStay;
}

int tree(int) { return move_to(list_actions.tree_toggle(L.current, 1)); }

int esc(int) {
    // In a narrowed view ESC first returns to the normal view, keeping the title under the cursor;
    // a second ESC then quits.
    if (screen_state.screen_mode == 1) return quit_list();
    list_actions.tree_release();
    return move_to(L.current);
}

int quit(int) { return quit_list(); }

int write_quit(int) {
    // The exit processing is called without a parameter for this, so it reads the flag from the
    // list state. The flag is cleared again whether the list ends or stays, or a later ordinary
    // quit would rewrite the log too.
    L.forced_end = true;
    const int r = quit_list();
    L.forced_end = false;
    return r;
}

int cancel_quit(int) {
    // The option bit must be set before quit_list, which starts the exit processing. It stays set
    // when the list really ends and is restored when the user decides to stay.
    const uint8_t saved = run_options.option_flags;
    run_options.option_flags |= 2;
    const int r = quit_list();
    if (r == kStay) run_options.option_flags = saved;
    return r;
}

int output(int kind) {
    list_actions.export_titles(L.current, kind);
    list_redraw();
    return kStay;
}

int title_output(int) {
    list_actions.export_title_list();
    list_redraw();
    return kStay;
}

// The editor is a child program: the log may have changed.
int post(int mode) { return after_child_program(list_actions.post(L.current, mode), list_redraw); }

int organize(int kind) {
    list_actions.organize_log(kind);
    list_redraw();
    return kStay;
}

int lines(int) {
    con_lines_toggle();
    // Another number of lines means another number of rows, so the page has to be positioned again
    // around the cursor.
    return move_to(L.current);
}

int dos(int) { return after_child_program(list_actions.dos_shell(), list_redraw); }

int user(int n) { return after_child_program(list_actions.user_command(L.current, n, 0), list_redraw); }

int help(int) {
    help_show(0);
    list_redraw();
    return kStay;
}

}  // namespace list_command

TitleRecord* list_start_record(int32_t start) {
    TitleRecord* s;
    if (start > 0) {
        // Marks the first start items as read on the way, so this call changes the read state and
        // is not a mere lookup.
        s = start_after_items(start);
        // When the log has no more than start items, the list opens on the last title instead of
        // the end record.
        if (is_end(s) && s->prev) s = prev_shown(s);
    } else if (start == -1 && reader_finished()) {
        s = start_first_unread();
    } else if (start == -2 && reader_finished()) {
        s = start_after_last_read();
    } else {
        s = first_shown();
    }
    // The chosen record can be hidden by a tree built at start-up, so the start moves on to the
    // next shown one.
    return shown_from(s);
}

void draw_list_line(TitleRecord* rec, bool cursor) {
    if (!rec || !L.page_top) return;
    // Shown records are numbered in sequence, so the row follows from the numbers: record 45 on a
    // page starting at 41 stands on row 7.
    const int row = rec->number - L.page_top->number + 3;
    // Records off the page are ignored, so callers may pass any record. A hidden one has number 0
    // and comes out above row 3.
    if (row < 3 || row > last_text_row()) return;
    const TitleInfo* info = title_info(rec);
    char mark;
    int color;
    line_look(rec, &mark, &color);
    char line[81];
    line[0] = mark;
    std::size_t n = info ? sjis_copy_cut(line + 1, info->text, kTitleTextMax) : 0;
    // Blanks fill the line to 80 columns, wiping out a longer title drawn there before. A record
    // without information gives an empty line with its mark.
    for (std::size_t i = 1 + n; i < 80; ++i) line[i] = ' ';
    line[80] = 0;
    con_locate(1, row);
    // The cursor colour follows each normal colour directly in the table.
    con_set_color(color + (cursor ? 1 : 0));
    con_put_text(line);
    con_normal();
}

void list_redraw() {
    if (!L.page_top) return;
    // Forces the title row to be drawn again even if its text is unchanged.
    con_clear_title_cache();
    con_draw_header();
    con_show_key_labels(0);
    screen_state.label_bank = 0;
    // The page may have gained titles or rows since it was last computed, so its bottom is settled
    // before the cursor is tested against it.
    fit_page();
    // A page that became shorter (a smaller terminal, a child program that
    // came back to one) keeps the cursor on it, on its last row as after
    // moving down to it.
    if (L.current && !on_page(L.current)) {
        L.page_top = back_shown(L.current, list_page_rows() - 1);
        fit_page();
    }
    int row = 3;
    for (TitleRecord* r = L.page_top; r && row <= last_text_row(); ++row) {
        draw_list_line(r, false);
        if (r == L.page_bottom) {
            // The break skips the loop's own increment, so row is advanced here to the first free
            // row. fill_rows then blanks what is left of an earlier, longer page.
            ++row;
            break;
        }
        TitleRecord* n = next_shown(r);
        if (n == r) {
            ++row;
            break;
        }
        r = n;
    }
    fill_rows(row);
}

int title_list_run(int32_t start) {
    // The hooks let the console layer redraw, load titles and read in the background while it
    // waits for a key, without knowing about the list.
    ScreenHookScope redraw(screen_hooks.redraw, redraw_hook);
    ScreenHookScope load_all(screen_hooks.load_all_titles, load_all_hook);
    ScreenHookScope background(screen_hooks.background_read, background_hook);
    L.list_active = true;
    L.forced_end = false;

    // Comes before the start position is worked out, because the tree decides which records are
    // shown and in what order.
    if (settings.start_mode >= 4 && settings.start_mode <= 7) list_actions.build_start_tree();
    TitleRecord* s = list_start_record(start);
    // A message number given for the run overrides the start position. It is cleared even when the
    // message is not found, so it does not apply again when the list is run for another file.
    if (run_options.start_msg_no) {
        if (TitleRecord* m = find_message(run_options.start_msg_no)) s = m;
        run_options.start_msg_no = 0;
    }
    // The start record is put on the top row, not centred, so what follows it is in view.
    L.current = L.page_top = s;
    fit_page();
    con_build_key_labels();
    list_redraw();

    int result = kStay;
    // Commands return kStay to go on; any other value ends the list and is handed to the caller.
    while (result == kStay && L.current) {
        // Must come before the wait for a key: the commands change the cursor without drawing it,
        // and this call makes it visible.
        draw_status();
        const int key = con_read_command_key(1);
        // A key is turned into a command number and looked up in the table, whose entry supplies
        // both the function and its argument; one function can so serve two keys, such as a
        // direction of -1 or 1.
        const CommandInfo* c = command_info(key_command(static_cast<uint8_t>(key)));
        result = c && c->list ? c->list(c->arg) : kStay;  // a command the list lacks does nothing
    }
    if (result == kStay) result = kListQuit;  // an empty list: nothing to show
    // From here on the list is no longer the screen in front.
    L.list_active = false;
    return result;
}

}  // namespace rova
