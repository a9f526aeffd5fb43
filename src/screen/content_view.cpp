// The content view (see content_view.h): the page, the key loop and its
// commands, row 2, and the unread targets shared with the title list.
#include "screen/content_view.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "platform/text.h"
#include "reader/content.h"
#include "reader/read_driver.h"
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

constexpr char kMsgTop[] = "\x90\xE6\x93\xAA\x82\xC5\x82\xB7";                  // 先頭です
constexpr char kMsgLast[] = "\x8D\xC5\x8F\x49\x82\xC5\x82\xB7";                 // 最終です
constexpr char kMsgInvalidKey[] = "\x96\xB3\x8C\xF8\x82\xC8\xB7\xB0\x93\xFC\x97\xCD\x82\xC5\x82\xB7";  // 無効なｷｰ入力です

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

class ContentView;
ContentView* g_view = nullptr;

class ContentView {
public:
    explicit ContentView(TitleRecord* rec) : rec_(rec) {}

    int run() {
        clear_highlight_flags();
        if (!load()) return kViewBack;
        n_ = 1;
        const bool list_was_active = list_state.list_active;
        list_state.list_active = false;
        ContentView* outer = g_view;
        auto outer_redraw = screen_hooks.redraw;
        g_view = this;
        screen_hooks.redraw = [] {
            if (!g_view) return;
            g_view->full_redraw();
            g_view->show_status();
        };
        full_redraw();
        const int result = loop();
        free_content_lines();
        g_view = outer;
        screen_hooks.redraw = outer_redraw;
        list_state.list_active = list_was_active;
        return result;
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
            const int line = n_ + row;
            if (line <= count_) draw_body_line(line - 1);
            else con_fill_line(12);
        }
        row2_.drawn = false;
    }

    void show_status() { draw_view_status(rec_, n_, last_, count_, &row2_); }

private:
    // Loads the page buffer; false when the title has no content.
    bool load() {
        free_content_lines();
        const int c = load_content(rec_, 1);
        if (c == 0) return false;
        count_ = c - 1;
        return true;
    }

    // After a command that used the table for other work.
    void reload() {
        if (!load()) count_ = 0;
        fit();
        full_redraw();
    }

    // n within the lines, and the last line of the page.
    void fit() {
        if (n_ > count_) n_ = std::max(1, count_);
        if (n_ < 1) n_ = 1;
        last_ = std::min(n_ + page_rows() - 1, count_);
    }

    int leave_with(TitleRecord* r, int code) {
        r->flags |= title_flag::jump_target;
        return code;
    }

    void refresh_row2() {
        con_clear_title_cache();
        row2_.drawn = false;
    }

    // Counts of the marks, to tell whether a command changed any.
    struct MarkState {
        uint16_t flags;
        int32_t selected, deleted, tagged;
        bool operator==(const MarkState&) const = default;
    };
    MarkState marks() const {
        return {rec_->flags, title_store.selected_count, title_store.deleted_count, title_store.tagged_count};
    }

    int loop() {
        for (;;) {
            show_status();
            const uint8_t cmd = key_command(static_cast<uint8_t>(con_read_command_key(1)));
            const int r = command(cmd);
            if (r != kStay) return r;
        }
    }

    static constexpr int kStay = 100;

    int command(uint8_t cmd) {
        const int p = page_rows();
        const int sl = screen_state.screen_lines;
        switch (cmd) {
        case 0x90:  // ↑
            if (n_ > 1) {
                const bool full = last_ - n_ + 1 == p;
                con_scroll(1, 1, 3, 80, sl - 2);
                con_locate(1, 3);
                draw_body_line(n_ - 2);
                --n_;
                if (full) --last_;
                row2_.drawn = false;
            }
            return kStay;
        case 0x91:  // ↓
            if (last_ < count_) {
                con_scroll(0, 1, 3, 80, sl - 2);
                ++last_;
                if (n_ + p <= count_) {
                    con_locate(1, sl - 2);
                    draw_body_line(n_ + p - 1);
                }
                ++n_;
                row2_.drawn = false;
            }
            return kStay;
        case 0x92:  // ←
            if (n_ > 1) {
                n_ = std::max(1, n_ - page_step());
                full_redraw();
            } else if (settings.head_flag && prev_shown(rec_) == rec_) {
                con_message(kMsgTop);
            } else {
                return kViewPrevious;
            }
            return kStay;
        case 0x93:  // →
            if (last_ < count_) {
                n_ = std::min(count_, n_ + page_step());
                full_redraw();
            } else if (settings.head_flag && next_shown(rec_)->kind == title_kind::end_of_data) {
                con_message(kMsgLast);
            } else {
                return kViewNext;
            }
            return kStay;
        case 0x82:  // ﾄｯﾌﾟ
            if (n_ != 1) {
                n_ = 1;
                full_redraw();
            }
            return kStay;
        case 0x83:  // ﾗｽﾄ
            if (last_ < count_) {
                n_ = std::max(1, count_ - p + 1);
                full_redraw();
            }
            return kStay;
        case 0xA2: return kViewPrevious;  // 前項
        case 0xA3: return kViewNext;      // 次項
        case 0x0D:
        case 0x1B:
        case 0x81: return kViewBack;      // 終了
        case 0x01:  // 親←
        case 0x02: {  // 親→
            const int dir = cmd == 0x01 ? -1 : 1;
            TitleRecord* h = walk_shown(rec_, dir, is_area_header);
            if (h && h != rec_) return leave_with(h, dir < 0 ? kViewJumpBackward : kViewJumpForward);
            return kStay;
        }
        case 0x05: {  // 元CMT
            TitleRecord* r = list_actions.find_commented(rec_);
            if (r && r != rec_) return leave_with(r, kViewJumpBackward);
            return kStay;
        }
        case 0xF6:  // 未←
        case 0xF7: {  // 未→
            const int dir = cmd == 0xF6 ? -1 : 1;
            TitleRecord* r = walk_shown(rec_, dir, [](TitleRecord* t) { return is_unread_target(t, 2); });
            if (r && r != rec_) return leave_with(r, dir < 0 ? kViewJumpBackward : kViewJumpForward);
            return kStay;
        }
        case 0xA8:  // ﾀｸﾞ←
        case 0xA9: {  // ﾀｸﾞ→
            const int dir = cmd == 0xA8 ? -1 : 1;
            TitleRecord* r = find_tag(rec_, dir);
            if (r) return leave_with(r, dir < 0 ? kViewJumpBackward : kViewJumpForward);
            return kStay;
        }
        case 0xF8: {  // +50
            ensure_titles_loaded(static_cast<int32_t>(rec_->number) + 49 + sl);
            TitleRecord* r = forward_shown(rec_, 49);
            if (r->kind == title_kind::end_of_data) r = prev_shown(r);
            if (r && r != rec_) return leave_with(r, kViewJumpForward);
            return kStay;
        }
        case 0xC3:  // <検索
        case 0xC4: {  // 検索>
            const int dir = cmd == 0xC3 ? -1 : 1;
            free_content_lines();
            TitleRecord* r = list_actions.search_step(rec_, dir, 1);
            if (r && r != rec_) return leave_with(r, dir < 0 ? kViewJumpBackward : kViewJumpForward);
            reload();
            return kStay;
        }
        case 0x88:  // 検索
            list_actions.search_filter(1);
            full_redraw();
            return kStay;
        case 0xCA: {  // ｵｰﾄ表
            free_content_lines();
            TitleRecord* r = auto_display_run(rec_);
            if (r && r != rec_) return leave_with(r, kViewJumpForward);
            reload();
            return kStay;
        }
        case 0xFF:  // 選択
            toggle_selected(rec_);
            refresh_row2();
            return kStay;
        case 0x03:  // ↑選
        case 0x04:  // →選
        case 0x06:  // 無CMT
        case 0xA5:  // 取消
        case 0xA6:  // 削ｷｬﾝ
        case 0xA7: {  // ﾀｸﾞ設
            const MarkState before = marks();
            switch (cmd) {
            case 0x03: select_up_to(rec_); break;
            case 0x04:
                if (screen_state.screen_mode != 1) select_comment_group(rec_);
                break;
            case 0x06:
                if (screen_state.screen_mode != 1) select_uncommented(rec_);
                break;
            case 0xA5: cancel_all_selections(); break;
            case 0xA6: cancel_delete_designations(); break;
            default: toggle_tag(rec_); break;
            }
            if (!(marks() == before)) refresh_row2();
            return kStay;
        }
        case 0x86:  // 削除
            if (designate_selected_for_deletion(rec_) != 0) full_redraw();
            return kStay;
        case 0xF9:  // 既ｾｯﾄ
            if (mark_read_up_to(rec_) != 0) full_redraw();
            return kStay;
        case 0xFA:  // 既ｷｬﾝ
            if (unmark_read_from(rec_) != 0) full_redraw();
            return kStay;
        case 0xFB:  // JUMP@: the status line shows it from the next key on
            screen_state.jump_mode = static_cast<int16_t>((screen_state.jump_mode + 1) % 3);
            return kStay;
        case 0x89:  // ＩＤ
        case 0x8A:  // ｺﾒﾝﾄ/ﾉｰﾏﾙ
        case 0xFD: {  // ｺﾒ+ID
            bool applied;
            if (cmd == 0x89) applied = list_actions.id_filter() != 0;
            else if (cmd == 0xFD) applied = list_actions.id_tree_filter() != 0;
            else applied = list_actions.tree_toggle(rec_, 0) != nullptr;
            if (applied) center_on(rec_);
            full_redraw();
            return kStay;
        }
        case 0x85:  // 切出
        case 0x87:  // ｺﾋﾟｰ
        case 0xC5:  // 印刷
            free_content_lines();
            list_actions.export_titles(rec_, cmd == 0x85 ? kExportCut : cmd == 0x87 ? kExportCopy : kExportPrint);
            reload();
            return kStay;
        case 0xC2:  // ﾀｲﾄﾙ
            list_actions.export_title_list();
            full_redraw();
            return kStay;
        case 0xAA:  // 発言
        case 0xFE:  // 発言2
            free_content_lines();
            // The editor is a child program: the log may have changed.
            switch (list_actions.post(rec_, cmd == 0xAA ? 1 : 2)) {
                case -1: return kViewLogChanged;
                case -2: return kViewLogDeleted;
                default: break;
            }
            reload();
            return kStay;
        case 0xC8:  // 20/25
            con_lines_toggle();
            full_redraw();
            return kStay;
        case 0xA1: {  // DOS
            const int r = list_actions.dos_shell();
            if (r == -1) return kViewLogChanged;
            if (r == -2) return kViewLogDeleted;
            full_redraw();
            return kStay;
        }
        case 0x84:  // ﾍﾙﾌﾟ
            help_show(1);
            full_redraw();
            return kStay;
        default:
            if (cmd == 0xC9 || (cmd >= 0x21 && cmd <= 0x2F)) {  // ﾕｰｻﾞ, user commands 1 to F
                free_content_lines();
                const int r = list_actions.user_command(rec_, cmd == 0xC9 ? 0 : cmd - 0x20, n_);
                if (r == -1) return kViewLogChanged;
                if (r == -2) return kViewLogDeleted;
                if (r != 1) n_ = 1;
                reload();
                return kStay;
            }
            con_message(kMsgInvalidKey);
            return kStay;
        }
    }

    TitleRecord* rec_;
    int count_ = 0;   // N
    int n_ = 1;       // first line on the page
    int last_ = 0;    // last line on the page
    Row2State row2_;
};

}  // namespace

int content_view_run(TitleRecord* rec) {
    if (!rec) return kViewBack;
    ContentView view(rec);
    return view.run();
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
