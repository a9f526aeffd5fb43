// The content view (see content_view.h): the page, the key loop, the view's
// action of every command (view_command, the view column of the command
// table), row 2, and the unread targets shared with the title list.
#include "screen/content_view.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/content.h"
#include "reader/read_driver.h"
#include "screen/command_actions.h"
#include "screen/commands.h"
#include "screen/con_hooks.h"
#include "screen/console.h"
#include "screen/frame.h"
#include "screen/help.h"
#include "screen/keyboard.h"
#include "screen/labels.h"
#include "screen/list_actions.h"
#include "screen/marks.h"
#include "screen/navigation.h"
#include "screen/screen_state.h"
#include "store/title_store.h"

namespace rova {

std::array<uint8_t, 1000> highlight_flags{};

void clear_highlight_flags() { highlight_flags.fill(0); }

namespace {

constexpr const char* kMsgTop = "先頭です"_sj;
constexpr const char* kMsgLast = "最終です"_sj;
constexpr const char* kMsgInvalidKey = "無効なｷｰ入力です"_sj;

int page_rows() { return std::max(1, screen_state.screen_lines - 4); }

// The number of lines a page move goes: a page, or half of one.
int page_step() {
    const int p = page_rows();
    return settings.page_scroll_mode == 1 ? std::max(1, p / 2) : p;
}

// Where 親←/親→ stop, as in the title list: a header, or the end of the data.
bool is_area_header(const TitleRecord* r) {
    return r->kind >= title_kind::first_header && r->kind != title_kind::separator;
}

// The previous or next shown record that satisfies `pred`, walking from
// rec; nullptr when the walk ends without one.
template <typename Pred>
TitleRecord* walk_shown(TitleRecord* rec, int direction, Pred pred) {
    TitleRecord* r = rec;
    for (;;) {
        TitleRecord* n = direction < 0 ? prev_shown(r) : next_shown(r);
        if (n == r) return nullptr;
        r = n;
        if (pred(r)) return r;
    }
}

// The marks of row 2 and the title list: mark character and colour index.
void mark_style(const TitleRecord* rec, char* mark, int* colour) {
    const bool del = rec->flags & title_flag::delete_mark;
    const bool sel = rec->flags & title_flag::selected;
    if (del && sel) {
        *mark = '*';
        *colour = 25;
    } else if (del) {
        *mark = 'd';
        *colour = 23;
    } else if (sel) {
        *mark = '+';
        *colour = 21;
    } else if (read_tracking_on() && (rec->flags & title_flag::read)) {
        *mark = '-';
        *colour = 29;
    } else {
        *mark = ' ';
        *colour = 3;
    }
    if (rec->flags & title_flag::tagged) *colour = 27;
}

// The page in front: the title, its lines and where the page stands.
struct ContentView {
    TitleRecord* rec;
    int count = 0;  // N, the title's lines
    int n = 1;      // first line on the page
    int last = 0;   // last line on the page
    Row2State row2;

    explicit ContentView(TitleRecord* r) : rec(r) {}

    // Loads the page buffer; false when the title has no content.
    bool load() {
        free_content_lines();
        const int c = load_content(rec, 1);
        if (c == 0) return false;
        count = c - 1;
        return true;
    }

    // n within the lines, and the last line of the page.
    void fit() {
        if (n > count) n = std::max(1, count);
        if (n < 1) n = 1;
        last = std::min(n + page_rows() - 1, count);
    }

    void full_redraw() {
        fit();
        con_build_key_labels();
        con_clear_title_cache();
        con_draw_header();
        screen_state.label_bank = 0;
        con_show_key_labels(0);
        const int p = page_rows();
        for (int row = 0; row < p; ++row) {
            con_locate(1, row + 3);
            const int line = n + row;
            if (line <= count) draw_body_line(line - 1);
            else con_fill_line(12);
        }
        row2.drawn = false;
    }

    // After a command that used the table for other work.
    void reload() {
        if (!load()) count = 0;
        fit();
        full_redraw();
    }

    void show_status() { draw_view_status(rec, n, last, count, &row2); }

    void refresh_row2() {
        con_clear_title_cache();
        row2.drawn = false;
    }

    // Counts of the marks, to tell whether a command changed any.
    struct MarkState {
        uint16_t flags;
        int32_t selected, deleted, tagged;
        bool operator==(const MarkState&) const = default;
    };
    MarkState marks() const {
        return {rec->flags, title_store.selected_count, title_store.deleted_count, title_store.tagged_count};
    }
};

ContentView* g_view = nullptr;

ContentView& page() { return *g_view; }
void redraw_page() { g_view->full_redraw(); }
void reload_page() { g_view->reload(); }

// Leaving for r: the list finds it by its jump target mark.
int leave_with(TitleRecord* r, int code) {
    r->flags |= title_flag::jump_target;
    return code;
}
int jump_code(int direction) { return direction < 0 ? kViewJumpBackward : kViewJumpForward; }

// A command that may change marks: row 2 is drawn again when it did.
template <typename Change>
int changing_marks(Change change) {
    const ContentView::MarkState before = page().marks();
    change(page().rec);
    if (!(page().marks() == before)) page().refresh_row2();
    return kStay;
}

// ＩＤ, ｺﾒﾝﾄ/ﾉｰﾏﾙ, ｺﾒ+ID: a narrowed view that applied centres the list on
// the title; the page is drawn again either way.
int narrowed(bool applied) {
    if (applied) center_on(page().rec);
    page().full_redraw();
    return kStay;
}

int run(TitleRecord* rec) {
    clear_highlight_flags();
    ContentView view(rec);
    if (!view.load()) return kViewBack;
    const bool list_was_active = list_state.list_active;
    list_state.list_active = false;
    ContentView* outer = g_view;
    g_view = &view;
    ScreenHookScope redraw(screen_hooks.redraw, [] {
        g_view->full_redraw();
        g_view->show_status();
    });
    view.full_redraw();
    int result = kStay;
    while (result == kStay) {
        view.show_status();
        const CommandInfo* c = command_info(key_command(static_cast<uint8_t>(con_read_command_key(1))));
        if (c && c->view) {
            result = c->view(c->arg);
        } else {
            con_message(kMsgInvalidKey);
        }
    }
    free_content_lines();
    g_view = outer;
    list_state.list_active = list_was_active;
    return result;
}

}  // namespace

// ------------------------------------------------------------ the commands

namespace view_command {

int up(int) {
    ContentView& v = page();
    if (v.n > 1) {
        const bool full = v.last - v.n + 1 == page_rows();
        con_scroll(1, 1, 3, 80, screen_state.screen_lines - 2);
        con_locate(1, 3);
        draw_body_line(v.n - 2);
        --v.n;
        if (full) --v.last;
        v.row2.drawn = false;
    }
    return kStay;
}

int down(int) {
    ContentView& v = page();
    const int p = page_rows();
    const int sl = screen_state.screen_lines;
    if (v.last < v.count) {
        con_scroll(0, 1, 3, 80, sl - 2);
        ++v.last;
        if (v.n + p <= v.count) {
            con_locate(1, sl - 2);
            draw_body_line(v.n + p - 1);
        }
        ++v.n;
        v.row2.drawn = false;
    }
    return kStay;
}

int left(int) {
    ContentView& v = page();
    if (v.n > 1) {
        v.n = std::max(1, v.n - page_step());
        v.full_redraw();
    } else if (settings.head_flag && prev_shown(v.rec) == v.rec) {
        con_message(kMsgTop);
    } else {
        return kViewPrevious;
    }
    return kStay;
}

int right(int) {
    ContentView& v = page();
    if (v.last < v.count) {
        v.n = std::min(v.count, v.n + page_step());
        v.full_redraw();
    } else if (settings.head_flag && next_shown(v.rec)->kind == title_kind::end_of_data) {
        con_message(kMsgLast);
    } else {
        return kViewNext;
    }
    return kStay;
}

int top(int) {
    ContentView& v = page();
    if (v.n != 1) {
        v.n = 1;
        v.full_redraw();
    }
    return kStay;
}

int last(int) {
    ContentView& v = page();
    if (v.last < v.count) {
        v.n = std::max(1, v.count - page_rows() + 1);
        v.full_redraw();
    }
    return kStay;
}

int back(int) { return kViewBack; }
int previous(int) { return kViewPrevious; }  // 前項
int next(int) { return kViewNext; }          // 次項

int parent(int direction) {
    TitleRecord* h = walk_shown(page().rec, direction, is_area_header);
    if (h && h != page().rec) return leave_with(h, jump_code(direction));
    return kStay;
}

int commented(int) {
    TitleRecord* r = list_actions.find_commented(page().rec);
    if (r && r != page().rec) return leave_with(r, kViewJumpBackward);
    return kStay;
}

int unread(int direction) {
    TitleRecord* r = walk_shown(page().rec, direction, [](TitleRecord* t) { return is_unread_target(t, 2); });
    if (r && r != page().rec) return leave_with(r, jump_code(direction));
    return kStay;
}

int tag_move(int direction) {
    TitleRecord* r = find_tag(page().rec, direction);
    if (r) return leave_with(r, jump_code(direction));
    return kStay;
}

int plus50(int) {
    TitleRecord* const rec = page().rec;
    ensure_titles_loaded(static_cast<int32_t>(rec->number) + 49 + screen_state.screen_lines);
    TitleRecord* r = forward_shown(rec, 49);
    if (r->kind == title_kind::end_of_data) r = prev_shown(r);
    if (r && r != rec) return leave_with(r, kViewJumpForward);
    return kStay;
}

int search_step(int direction) {
    free_content_lines();
    TitleRecord* r = list_actions.search_step(page().rec, direction, 1);
    if (r && r != page().rec) return leave_with(r, jump_code(direction));
    page().reload();
    return kStay;
}

int search(int) {
    list_actions.search_filter(1);
    page().full_redraw();
    return kStay;
}

int auto_display(int) {
    free_content_lines();
    TitleRecord* r = auto_display_run(page().rec);
    if (r && r != page().rec) return leave_with(r, kViewJumpForward);
    page().reload();
    return kStay;
}

int select(int) {
    toggle_selected(page().rec);
    page().refresh_row2();
    return kStay;
}

int select_up_to(int) {
    return changing_marks([](TitleRecord* r) { rova::select_up_to(r); });
}

int select_group(int) {
    return changing_marks([](TitleRecord* r) {
        if (screen_state.screen_mode != 1) select_comment_group(r);
    });
}

int select_uncommented(int) {
    return changing_marks([](TitleRecord* r) {
        if (screen_state.screen_mode != 1) rova::select_uncommented(r);
    });
}

int cancel_selections(int) {
    return changing_marks([](TitleRecord*) { cancel_all_selections(); });
}

int cancel_deletions(int) {
    return changing_marks([](TitleRecord*) { cancel_delete_designations(); });
}

int tag(int) {
    return changing_marks([](TitleRecord* r) { toggle_tag(r); });
}

int designate(int) {
    if (designate_selected_for_deletion(page().rec) != 0) page().full_redraw();
    return kStay;
}

int read_set(int) {
    if (mark_read_up_to(page().rec) != 0) page().full_redraw();
    return kStay;
}

int read_cancel(int) {
    if (unmark_read_from(page().rec) != 0) page().full_redraw();
    return kStay;
}

// The status line shows the new mode from the next key on.
int jump(int) {
    screen_state.jump_mode = static_cast<int16_t>((screen_state.jump_mode + 1) % 3);
    return kStay;
}

int id(int) { return narrowed(list_actions.id_filter() != 0); }
int tree(int) { return narrowed(list_actions.tree_toggle(page().rec, 0) != nullptr); }
int tree_id(int) { return narrowed(list_actions.id_tree_filter() != 0); }

int output(int kind) {
    free_content_lines();
    list_actions.export_titles(page().rec, kind);
    page().reload();
    return kStay;
}

int title_output(int) {
    list_actions.export_title_list();
    page().full_redraw();
    return kStay;
}

// The editor is a child program: the log may have changed.
int post(int mode) {
    free_content_lines();
    return after_child_program(list_actions.post(page().rec, mode), reload_page);
}

int lines(int) {
    con_lines_toggle();
    page().full_redraw();
    return kStay;
}

int dos(int) { return after_child_program(list_actions.dos_shell(), redraw_page); }

int user(int n) {
    free_content_lines();
    const int r = list_actions.user_command(page().rec, n, page().n);
    if (r != 1) page().n = 1;
    return after_child_program(r, reload_page);
}

int help(int) {
    help_show(1);
    page().full_redraw();
    return kStay;
}

}  // namespace view_command

int content_view_run(TitleRecord* rec) {
    if (!rec) return kViewBack;
    return run(rec);
}

void draw_body_line(int i) {
    if (i < 0 || i >= kContentSlots) return;
    con_set_color(highlight_flags[static_cast<size_t>(i)] ? 36 : 12);
    screen_state.body_text = true;
    if (content_lines[i]) con_put_text(content_lines[i]);
    screen_state.body_text = false;
    // A wrapped piece ends short of the last column: the rest of the row is
    // blanked so nothing of an earlier page shows through.
    while (con_col() <= 80) con_put_char(' ');
    con_normal();
}

int view_title_end() {
    TitleRecord* end = view_end_record();
    if (!end) return 0;
    return end->kind == title_kind::end_of_data ? end->number : end->number + 1;
}

bool is_unread_target(TitleRecord* rec, int jump_mode) {
    if (!rec) return false;
    if (rec->kind == title_kind::end_of_data) return true;
    if (rec->kind == title_kind::separator) return false;
    TitleInfo* info = title_info(rec);
    if (info && info->start_pos == info->end_pos) return false;
    if ((jump_mode == 1 || jump_mode == 2) && rec->kind >= title_kind::first_header) return false;
    if (jump_mode == 2 && read_tracking_on() && (rec->flags & title_flag::read)) return false;
    return true;
}

void draw_view_status(TitleRecord* rec, int first_line, int last_line, int line_count, Row2State* row2) {
    if (last_line >= line_count) mark_title_read(rec);
    if (first_line == 1) {
        // The first page shows the title's group header on row 2.
        con_clear_title_cache();
        con_draw_status(1, rec, rec->number, view_title_end(), last_line, line_count);
        row2->drawn = false;
        return;
    }
    con_draw_status(1, rec, rec->number, view_title_end(), last_line, line_count);
    if (rec->kind < title_kind::first_header && (!row2->drawn || row2->flags != rec->flags)) {
        draw_title_row(rec);
        row2->drawn = true;
        row2->flags = rec->flags;
    }
}

void draw_title_row(TitleRecord* rec) {
    if (!rec) return;
    char mark;
    int colour;
    mark_style(rec, &mark, &colour);
    TitleInfo* info = title_info(rec);
    const char* text = info ? info->text : "";
    const int mode = screen_state.screen_mode;
    if ((mode == 2 || mode == 3) &&
        (rec->kind == title_kind::hp_message || rec->kind == title_kind::forum_message ||
         (rec->flags & title_flag::list_line))) {
        // The tree layout replaced the text; the title itself is kept aside.
        if (const char* saved = title_saved_text(rec)) text = saved;
    }
    char line[82];
    line[0] = mark;
    size_t len = 1 + sjis_copy_cut(line + 1, text, 79);
    while (len < 80) line[len++] = ' ';
    line[len] = 0;
    con_locate(1, 2);
    con_set_color(colour);
    con_put_text(line);
    con_normal();
}

}  // namespace rova
