// The title list screen: the start position, drawing the page with its
// marks, the key loop with every command of the list, the return from the
// content view, quitting and the moves between the log files of the run.
#include "screen/title_list.h"

#include <climits>
#include <cstring>

#include "config/run_options.h"
#include "config/settings.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/text.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "screen/auto_display.h"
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
#include "screen/type_display.h"
#include "store/title_store.h"

namespace rova {
namespace {

// Command codes of the list, named after their default keys.
namespace cmd {
constexpr uint8_t parent_back = 0x01, parent_fwd = 0x02, select_up = 0x03, select_group = 0x04;
constexpr uint8_t commented = 0x05, select_uncommented = 0x06, ret = 0x0D, esc = 0x1B;
constexpr uint8_t user_first = 0x21, user_last = 0x2F;
constexpr uint8_t quit = 0x81, top = 0x82, last = 0x83, help = 0x84, cut = 0x85, designate = 0x86;
constexpr uint8_t copy = 0x87, search = 0x88, id = 0x89, tree = 0x8A;
constexpr uint8_t up = 0x90, down = 0x91, left = 0x92, right = 0x93;
constexpr uint8_t dos = 0xA1, file_prev = 0xA2, file_next = 0xA3, file_choose = 0xA4;
constexpr uint8_t cancel_sel = 0xA5, cancel_del = 0xA6, tag_set = 0xA7, tag_back = 0xA8, tag_fwd = 0xA9;
constexpr uint8_t post1 = 0xAA, write_quit = 0xC1, title_out = 0xC2, search_back = 0xC3, search_fwd = 0xC4;
constexpr uint8_t print = 0xC5, org_major = 0xC6, org_detail = 0xC7, lines = 0xC8, user_menu = 0xC9;
constexpr uint8_t auto_disp = 0xCA, cancel_quit = 0xF5, unread_back = 0xF6, unread_fwd = 0xF7;
constexpr uint8_t plus50 = 0xF8, read_set = 0xF9, read_cancel = 0xFA, jump = 0xFB, type = 0xFC;
constexpr uint8_t tree_id = 0xFD, post2 = 0xFE, select = 0xFF;
}  // namespace cmd

// 終了してもいいですか
constexpr char kAskQuit[] = "\x8fI\x97\xb9\x82\xb5\x82\xc4\x82\xe0\x82\xa2\x82\xa2\x82\xc5\x82\xb7\x82\xa9";
// ﾌｧｲﾙがありません
constexpr char kMsgNoFile[] = "\xcc\xa7\xb2\xd9\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1";
// ﾛｸﾞﾌｧｲﾙ名 = 
constexpr char kPromptLogName[] = "\xdb\xb8\xde\xcc\xa7\xb2\xd9\x96\xbc = ";

constexpr int kContinue = INT_MIN;  // the key loop goes on
constexpr int kFileNameCap = 51;    // the file-name prompt: 50 bytes

ListState& L = list_state;

bool is_end(const TitleRecord* r) { return r && r->kind == title_kind::end_of_data; }
bool is_header(const TitleRecord* r) { return r->kind >= title_kind::first_header; }
bool has(const TitleRecord* r, uint16_t f) { return (r->flags & f) != 0; }
bool reader_finished() { return reader.reader_state == kReaderFinished; }

bool without_content(TitleRecord* r) {
    const TitleInfo* i = title_info(r);
    return i && i->start_pos == i->end_pos;
}

int last_text_row() { return screen_state.screen_lines - 2; }

// Walking the whole list along `next` while the reader may still add to it.
TitleRecord* next_loaded(TitleRecord* r) {
    if (!r->next && !is_end(r) && !reader_finished())
        ensure_titles_loaded(title_store.title_count + screen_state.screen_lines);
    return r->next;
}

// The first shown record from r on (r itself when shown).
TitleRecord* shown_from(TitleRecord* r) {
    while (r && r->number == 0 && !is_end(r)) {
        TitleRecord* n = next_loaded(r);
        if (!n) break;
        r = n;
    }
    return r;
}

// ---------------------------------------------------------------- start

TitleRecord* start_first_unread() {
    for (TitleRecord* r = view_first_record(); r; r = next_loaded(r))
        if (is_end(r) || (r->number != 0 && !is_header(r) && !has(r, title_flag::read))) return r;
    return view_end_record();
}

TitleRecord* start_after_last_read() {
    TitleRecord* first = view_first_record();
    TitleRecord* r = view_end_record();
    while (r && r != first && !(r->number != 0 && !is_header(r) && has(r, title_flag::read))) r = r->prev;
    if (!r || r == first) return first;
    for (; r; r = r->next)
        if (is_end(r) || (r->number != 0 && !has(r, title_flag::read))) return r;
    return view_end_record();
}

// n > 0: the first n items become read; the list starts after them.
TitleRecord* start_after_items(int32_t n) {
    TitleRecord* r = view_first_record();
    int32_t counted = 0;
    while (r && counted < n && !is_end(r)) {
        if (r->kind < title_kind::deleted_stretch) {
            if (!has(r, title_flag::read)) {
                r->flags |= title_flag::read;
                set_change_mark();
            }
            ++counted;
        }
        TitleRecord* next = next_loaded(r);
        if (!next) break;
        r = next;
    }
    return r;
}

TitleRecord* find_message(int32_t msg_no) {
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
    const uint16_t sel = title_flag::selected, del = title_flag::delete_mark;
    *mark = ' ';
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
    for (int row = from_row; row <= last_text_row(); ++row) {
        con_locate(1, row);
        con_fill_line(6);
    }
}

void redraw_hook() { list_redraw(); }
void load_all_hook() { ensure_titles_loaded(kTitleLimit); }
void background_hook() { read_titles(settings.reread_count, kReadBackground); }

// ---------------------------------------------------------------- moves

// current = r, the page around it, and the whole screen again.
int move_to(TitleRecord* r) {
    if (!r) return kContinue;
    center_on(r);
    list_redraw();
    return kContinue;
}

// The cursor moves within the page: only the old cursor line is redrawn.
void move_quiet(TitleRecord* r) {
    draw_list_line(L.current, false);
    L.current = r;
}

int key_up() {
    draw_list_line(L.current, false);
    if (L.current->number > L.page_top->number) {
        L.current = prev_shown(L.current);
        return kContinue;
    }
    TitleRecord* p = prev_shown(L.page_top);
    if (p == L.page_top) return kContinue;
    L.page_top = L.current = p;
    fit_page();
    con_normal();
    con_scroll(1, 1, 3, 80, last_text_row());
    draw_list_line(L.page_top, false);
    return kContinue;
}

int key_down() {
    draw_list_line(L.current, false);
    if (L.current->number < L.page_bottom->number) {
        L.current = next_shown(L.current);
        return kContinue;
    }
    if (is_end(L.page_bottom)) return kContinue;
    ensure_titles_loaded(static_cast<int32_t>(L.current->number) + 5);
    TitleRecord* n = next_shown(L.current);
    if (n == L.current) return kContinue;
    L.page_top = next_shown(L.page_top);
    L.current = n;
    con_normal();
    con_scroll(0, 1, 3, 80, last_text_row());
    fit_page();
    const int row = L.page_bottom->number - L.page_top->number + 3;
    if (row == last_text_row()) {
        draw_list_line(L.page_bottom, false);
    } else {
        con_locate(1, last_text_row());
        con_fill_line(6);
    }
    return kContinue;
}

int key_left() {
    if (L.current->number <= 1) return kContinue;
    const int rows = list_page_rows();
    int d = L.current->number - L.page_top->number;
    const uint8_t mode = settings.page_scroll_mode;
    if (mode == 3) {
        TitleRecord* top = back_shown(L.page_top, rows - 1);
        if (top == L.page_top) {
            L.current = L.page_top;
        } else {
            L.page_top = top;
            fit_page();
            if (L.current->number > L.page_bottom->number) L.current = L.page_bottom;
        }
    } else {
        TitleRecord* top = back_shown(L.page_top, mode == 1 ? rows / 2 : rows);
        const bool moved = top != L.page_top;
        if (mode == 1) d /= 2;
        L.page_top = top;
        fit_page();
        // Half pages keep the cursor at half its distance from the top.
        if (moved && (mode == 1 || !on_page(L.current))) L.current = forward_shown(L.page_top, d);
    }
    list_redraw();
    return kContinue;
}

int key_right() {
    if (is_end(L.current)) return kContinue;
    ensure_titles_loaded(static_cast<int32_t>(L.page_bottom->number) + screen_state.screen_lines);
    const int rows = list_page_rows();
    int d = L.current->number - L.page_top->number;
    const uint8_t mode = settings.page_scroll_mode;
    if (mode == 3) {
        if (is_end(L.page_bottom)) {
            L.current = last_shown_title();
        } else {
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
        TitleRecord* top = forward_shown(L.page_top, mode == 1 ? rows / 2 : rows);
        const bool moved = top != L.page_top;
        if (mode == 1) d /= 2;
        L.page_top = top;
        fit_page();
        if (moved && (mode == 1 || L.current->number < L.page_top->number))
            L.current = forward_shown(L.page_top, d);
    }
    list_redraw();
    return kContinue;
}

int key_top() {
    TitleRecord* first = first_shown();
    if (L.page_top == first) {
        move_quiet(L.page_top);
        return kContinue;
    }
    L.current = L.page_top = first;
    fit_page();
    list_redraw();
    return kContinue;
}

int key_last() {
    ensure_titles_loaded(kTitleLimit);
    fit_page();
    TitleRecord* last = last_shown_title();
    if (is_end(L.page_bottom)) {
        move_quiet(last);
        return kContinue;
    }
    L.current = last;
    L.page_top = back_shown(last, screen_state.screen_lines - 5);
    fit_page();
    list_redraw();
    return kContinue;
}

int key_plus50() {
    ensure_titles_loaded(static_cast<int32_t>(L.current->number) + 49 + screen_state.screen_lines);
    TitleRecord* t = forward_shown(L.current, 49);
    if (is_end(t)) t = last_shown_title();
    return move_to(t);
}

// 親← / 親→: the nearest area header before or after the cursor.
int key_parent(int direction) {
    TitleRecord* r = L.current;
    for (;;) {
        TitleRecord* n = direction < 0 ? prev_shown(r) : next_shown(r);
        if (n == r) break;
        r = n;
        if (r->kind >= title_kind::first_header && r->kind != title_kind::separator) break;
    }
    if (r != L.current && r->kind >= title_kind::first_header && r->kind != title_kind::separator) return move_to(r);
    return kContinue;
}

// 未← / 未→: the nearest unread title, searched as jump mode 2 does.
int key_unread(int direction) {
    TitleRecord* r = L.current;
    for (;;) {
        TitleRecord* n = direction < 0 ? prev_shown(r) : next_shown(r);
        if (n == r) return kContinue;
        r = n;
        if (is_unread_target(r, 2)) return move_to(r);
    }
}

// ---------------------------------------------------- leaving the list

// The exit processing; the log stays open only when it was rewritten (the
// rewrite has closed it itself).
void leave_log() {
    if (list_actions.finish_log_file(0) != 1) log_close();
}

int quit() {
    // A run that ends from outside (a signal, the terminal gone) quits
    // without the question.
    if (list_actions.finish_log_file(0) == 1 || !settings.confirm_quit || con_terminating() ||
        con_ask_yes_no(kAskQuit) == 1) {
        log_close();
        return kListQuit;
    }
    // The read state has just been saved; it is not changed since.
    const int f = log_access.cur_file;
    if (f >= 0 && f <= kMaxLogFiles) log_files.file_changed[f] = 0;
    ensure_titles_loaded(static_cast<int32_t>(L.page_bottom->number) + screen_state.screen_lines);
    center_on(L.current);
    list_redraw();
    return kContinue;
}

bool file_exists(int n) {
    const char* path = log_file_path(n);
    FileStatus st;
    return path && path[0] && dos_stat(path, &st) && !st.is_dir;
}

// The run joins every file into one list: the first record of file n on
// (forward) or the last record of file n or before (backward).
TitleRecord* record_of_file(int n, int direction) {
    ensure_titles_loaded(kTitleLimit);
    if (direction < 0) {
        for (TitleRecord* r = view_end_record(); r; r = r->prev) {
            if (r->number == 0 || is_end(r)) continue;
            const TitleInfo* i = title_info(r);
            if ((i && i->file_no <= n) || r->number == 1) return r;
        }
        return first_shown();
    }
    for (TitleRecord* r = view_first_record(); r; r = r->next) {
        if (r->number == 0) continue;
        const TitleInfo* i = title_info(r);
        if (is_end(r) || (i && i->file_no >= n)) return r;
    }
    return view_end_record();
}

int key_file_step(int direction) {
    const TitleInfo* info = title_info(L.current);
    const int no = info ? info->file_no : log_files.current_index;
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
        return kContinue;
    }
    if (settings.start_mode < 8) {
        leave_log();
        return direction < 0 ? kListPrevFile : kListNextFile;
    }
    return move_to(record_of_file(target, direction));
}

void upper_single_bytes(char* s) {
    for (int i = 0; s[i]; ++i) {
        if (sjis_pair_at(s, i)) {
            ++i;
        } else if (s[i] >= 'a' && s[i] <= 'z') {
            s[i] = static_cast<char>(s[i] - 'a' + 'A');
        }
    }
}

int key_file_choose() {
    if (log_files.file_count <= 1) {
        char name[kFileNameCap] = {};
        if (!list_actions.ask_file_name(kPromptLogName, name, sizeof name)) return kContinue;
        upper_single_bytes(name);
        FileStatus st;
        // The installed prompt lists a directory and answers with a file
        // chosen there; a directory coming back is no log.
        if (!dos_stat(name, &st) || st.is_dir) {
            con_message(kMsgNoFile);
            return kContinue;
        }
        leave_log();
        log_files_set_current(name);
        return kListTypedFile;
    }
    const int n = list_actions.choose_log_file();
    if (n < 1 || n > log_files.file_count) {
        list_redraw();
        return kContinue;
    }
    if (settings.start_mode < 8) {
        leave_log();
        return n;
    }
    return move_to(record_of_file(n, 1));
}

// A child program ran (shell, user command): the change watch's outcome.
int child_outcome(int r) {
    if (r == -1) return kListReload;
    if (r == -2) return kListDeleted;
    list_redraw();
    return kContinue;
}

// ------------------------------------------- back from the content view

// After the view: labels rebuilt, row 2 drawn again, the list in front.
void back_in_list() {
    L.list_active = true;
    screen_hooks.redraw = redraw_hook;
    con_build_key_labels();
    con_clear_title_cache();
}

bool before_last_shown(TitleRecord* r) {
    TitleRecord* n = next_shown(r);
    return n != r && !is_end(n);
}

int open_view() {
    for (;;) {
        const int r = content_view_run(L.current);
        back_in_list();
        switch (r) {
            case kViewNext: {
                if (before_last_shown(L.current)) {
                    TitleRecord* t = L.current;
                    do {
                        TitleRecord* n = next_shown(t);
                        if (n == t) break;
                        t = n;
                    } while (!is_unread_target(t, screen_state.jump_mode));
                    L.current = t;
                    if (!is_end(t)) continue;
                }
                return move_to(L.current);
            }
            case kViewPrevious: {
                if (L.current->number > 1) {
                    TitleRecord* t = L.current;
                    do {
                        TitleRecord* p = prev_shown(t);
                        if (p == t) break;
                        t = p;
                    } while (!is_unread_target(t, screen_state.jump_mode));
                    L.current = t;
                    continue;
                }
                L.current = L.page_top = first_shown();
                fit_page();
                list_redraw();
                return kContinue;
            }
            case kViewJumpForward:
            case kViewJumpBackward: {
                TitleRecord* t = L.current;
                while (!has(t, title_flag::jump_target)) {
                    TitleRecord* n = r > 0 ? next_shown(t) : prev_shown(t);
                    if (n == t) break;
                    t = n;
                }
                if (!has(t, title_flag::jump_target)) return move_to(L.current);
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
            TitleRecord* t = next_shown(L.current);
            while (without_content(t) && before_last_shown(t)) t = next_shown(t);
            return move_to(t);
        }
        if (!on_page(L.current)) L.page_top = L.current;
        fit_page();
        list_redraw();
        return kContinue;
    }
}

// ------------------------------------------------------------ the keys

int run_command(uint8_t c) {
    TitleRecord* const cur = L.current;
    switch (c) {
        case cmd::up: return key_up();
        case cmd::down: return key_down();
        case cmd::left: return key_left();
        case cmd::right: return key_right();
        case cmd::top: return key_top();
        case cmd::last: return key_last();
        case cmd::plus50: return key_plus50();
        case cmd::parent_back: return key_parent(-1);
        case cmd::parent_fwd: return key_parent(1);
        case cmd::unread_back: return key_unread(-1);
        case cmd::unread_fwd: return key_unread(1);
        case cmd::tag_back: return move_to(find_tag(cur, -1));
        case cmd::tag_fwd: return move_to(find_tag(cur, 1));
        case cmd::tag_set:
            if (toggle_tag(cur)) list_redraw();
            return kContinue;
        case cmd::select:
            if (toggle_selected(cur) == 0) return kContinue;
            return key_down();
        case cmd::select_up:
            select_up_to(cur);
            return move_to(cur);
        case cmd::select_group:
            if (screen_state.screen_mode == 1) return kContinue;
            return move_to(select_comment_group(cur));
        case cmd::select_uncommented:
            if (screen_state.screen_mode == 1) return kContinue;
            return move_to(select_uncommented(cur));
        case cmd::commented: return move_to(list_actions.find_commented(cur));
        case cmd::read_set:
        case cmd::read_cancel:
        case cmd::designate: {
            const int r = c == cmd::read_set     ? mark_read_up_to(cur)
                          : c == cmd::read_cancel ? unmark_read_from(cur)
                                                  : designate_selected_for_deletion(cur);
            if (r == 1) list_redraw();
            if (r == 2) return key_down();
            return kContinue;
        }
        case cmd::cancel_sel:
            if (cancel_all_selections()) list_redraw();
            return kContinue;
        case cmd::cancel_del:
            if (cancel_delete_designations()) list_redraw();
            return kContinue;
        case cmd::jump:
            screen_state.jump_mode = static_cast<int16_t>((screen_state.jump_mode + 1) % 3);
            list_redraw();
            return kContinue;
        case cmd::ret: return open_view();
        case cmd::auto_disp: {
            TitleRecord* r = auto_display_run(cur);
            back_in_list();
            return move_to(r ? r : cur);
        }
        case cmd::type:
            type_display(cur);
            list_redraw();
            return kContinue;
        case cmd::search:
            if (list_actions.search_filter(0) == 1) {
                L.current = L.page_top = shown_from(view_first_record());
                fit_page();
            }
            list_redraw();
            return kContinue;
        case cmd::search_back: return move_to(list_actions.search_step(cur, -1, 0));
        case cmd::search_fwd: return move_to(list_actions.search_step(cur, 1, 0));
        case cmd::id:
        case cmd::tree_id:
            if ((c == cmd::id ? list_actions.id_filter() : list_actions.id_tree_filter()) == 1) return move_to(cur);
            return kContinue;
        case cmd::tree: return move_to(list_actions.tree_toggle(cur, 1));
        case cmd::esc:
            if (screen_state.screen_mode == 1) return quit();
            list_actions.tree_release();
            return move_to(cur);
        case cmd::quit: return quit();
        case cmd::write_quit: {
            L.forced_end = true;
            const int r = quit();
            L.forced_end = false;
            return r;
        }
        case cmd::cancel_quit: {
            const uint8_t saved = run_options.option_flags;
            run_options.option_flags |= 2;
            const int r = quit();
            if (r == kContinue) run_options.option_flags = saved;
            return r;
        }
        case cmd::file_prev: return key_file_step(-1);
        case cmd::file_next: return key_file_step(1);
        case cmd::file_choose: return key_file_choose();
        case cmd::cut:
        case cmd::copy:
        case cmd::print:
            list_actions.export_titles(cur, c == cmd::cut ? kExportCut : c == cmd::copy ? kExportCopy : kExportPrint);
            list_redraw();
            return kContinue;
        case cmd::title_out:
            list_actions.export_title_list();
            list_redraw();
            return kContinue;
        case cmd::post1:
        case cmd::post2:
            // The editor is a child program: the log may have changed.
            return child_outcome(list_actions.post(cur, c == cmd::post1 ? 1 : 2));
        case cmd::org_major:
        case cmd::org_detail:
            list_actions.organize_log(c == cmd::org_major ? 0 : 1);
            list_redraw();
            return kContinue;
        case cmd::lines:
            con_lines_toggle();
            return move_to(cur);
        case cmd::dos: return child_outcome(list_actions.dos_shell());
        case cmd::user_menu: return child_outcome(list_actions.user_command(cur, 0, 0));
        case cmd::help:
            help_show(0);
            list_redraw();
            return kContinue;
        default:
            if (c >= cmd::user_first && c <= cmd::user_last)
                return child_outcome(list_actions.user_command(cur, c - cmd::user_first + 1, 0));
            return kContinue;
    }
}

void draw_status() {
    TitleRecord* end = view_end_record();
    const int end_no = end ? end->number : 0;
    con_draw_status(0, L.current, L.current->number, end_no, L.page_bottom ? L.page_bottom->number : 0, end_no);
    draw_list_line(L.current, true);
}

}  // namespace

TitleRecord* list_start_record(int32_t start) {
    TitleRecord* s;
    if (start > 0) {
        s = start_after_items(start);
        if (is_end(s) && s->prev) s = prev_shown(s);
    } else if (start == -1 && reader_finished()) {
        s = start_first_unread();
    } else if (start == -2 && reader_finished()) {
        s = start_after_last_read();
    } else {
        s = first_shown();
    }
    return shown_from(s);
}

void draw_list_line(TitleRecord* rec, bool cursor) {
    if (!rec || !L.page_top) return;
    const int row = rec->number - L.page_top->number + 3;
    if (row < 3 || row > last_text_row()) return;
    const TitleInfo* info = title_info(rec);
    char mark;
    int color;
    line_look(rec, &mark, &color);
    char line[81];
    line[0] = mark;
    std::size_t n = info ? sjis_copy_cut(line + 1, info->text, kTitleTextMax) : 0;
    for (std::size_t i = 1 + n; i < 80; ++i) line[i] = ' ';
    line[80] = 0;
    con_locate(1, row);
    con_set_color(color + (cursor ? 1 : 0));
    con_put_text(line);
    con_normal();
}

void list_redraw() {
    if (!L.page_top) return;
    con_clear_title_cache();
    con_draw_header();
    con_show_key_labels(0);
    screen_state.label_bank = 0;
    fit_page();
    int row = 3;
    for (TitleRecord* r = L.page_top; r && row <= last_text_row(); ++row) {
        draw_list_line(r, false);
        if (r == L.page_bottom) {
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
    const ScreenHooks saved = screen_hooks;
    screen_hooks.redraw = redraw_hook;
    screen_hooks.load_all_titles = load_all_hook;
    screen_hooks.background_read = background_hook;
    L.list_active = true;
    L.forced_end = false;

    if (settings.start_mode >= 4 && settings.start_mode <= 7) list_actions.build_start_tree();
    TitleRecord* s = list_start_record(start);
    if (run_options.start_msg_no) {
        if (TitleRecord* m = find_message(run_options.start_msg_no)) s = m;
        run_options.start_msg_no = 0;
    }
    L.current = L.page_top = s;
    fit_page();
    con_build_key_labels();
    list_redraw();

    int result = kContinue;
    while (result == kContinue && L.current) {
        draw_status();
        const int key = con_read_command_key(1);
        result = run_command(key_command(static_cast<uint8_t>(key)));
    }
    if (result == kContinue) result = kListQuit;  // an empty list: nothing to show
    L.list_active = false;
    screen_hooks = saved;
    return result;
}

}  // namespace rova
