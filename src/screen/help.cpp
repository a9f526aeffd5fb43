// The help pages of the title list and the content view, and their tables.
//
// A row's text is its key column (11 bytes: "［label］…" for the commands
// with a label slot, a key name for the others) and the command's help text
// on that screen from the command table. The key column's label is bytes 2
// to 6; a configured label replaces them, and a user command's name goes
// there and, again, into bytes 11 to 22 before "の呼び出し".
#include "screen/help.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "platform/sjis_text.h"
#include "screen/commands.h"
#include "screen/con_hooks.h"
#include "screen/console.h"
#include "screen/frame.h"
#include "screen/keyboard.h"
#include "screen/labels.h"
#include "screen/screen_state.h"

namespace rova {
namespace {

constexpr const char* kKeyUp = " ↑      …"_sj;
constexpr const char* kKeyDown = " ↓      …"_sj;
constexpr const char* kKeyLeft = " ←      …"_sj;
constexpr const char* kKeyRight = " →      …"_sj;
constexpr const char* kKeySelect = " 選択    …"_sj;
constexpr const char* kKeyReturn = " リターン…"_sj;
constexpr const char* kKeyEsc = " ESC     …"_sj;
constexpr const char* kOpen = "［"_sj;
constexpr const char* kClose = "］…"_sj;
constexpr const char* kHelpBracket = "［ﾍﾙﾌﾟ ］ …"_sj;
constexpr const char* kUserBracket = "［xxxxx］…"_sj;

constexpr const char* kTitleView = " 内容表示画面のキー操作説明"_sj;
constexpr const char* kTitleList = " ﾀｲﾄﾙ一覧表示画面のキー操作説明"_sj;
constexpr const char* kFooterFirst = "ESC･ﾘﾀｰﾝｷｰ:戻る  SPACEｷｰ:次頁"_sj;
constexpr const char* kFooterMiddle = "ESC･ﾘﾀｰﾝｷｰ:戻る  TABｷｰ:前頁  SPACEｷｰ:次頁"_sj;
constexpr const char* kFooterLast = "ESC･ﾘﾀｰﾝｷｰ:戻る  TABｷｰ:前頁"_sj;
constexpr const char* kHeadFunction = "機能の説明"_sj;
constexpr const char* kHeadKeys = "キーの種類"_sj;
constexpr const char* kJumpLine = "「JUMP@」　｢ ｣：前後の内容へ  ｢-｣：MAIL/HP/MESの内容へ　｢*｣：未読の内容へ"_sj;

constexpr int kJumpSlot = 36;
constexpr int kKeyNamesMax = 32;

// One help row. slot: the label slot in the key column (-1: the row has a
// fixed key column, `key_text`). normal_help: ｺﾒﾝﾄ/ﾉｰﾏﾙ's second row, back
// to normal.
struct HelpRow {
    uint8_t command;
    int16_t slot;
    const char* key_text;
    bool normal_help;
};

// The title list's rows in page order; the content view shows the same
// rows without those of the commands it does not have.
constexpr HelpRow kHelpRows[] = {
    {cmd::up, -1, kKeyUp, false},
    {cmd::down, -1, kKeyDown, false},
    {cmd::left, -1, kKeyLeft, false},
    {cmd::right, -1, kKeyRight, false},
    {cmd::select, -1, kKeySelect, false},
    {cmd::ret, -1, kKeyReturn, false},
    {cmd::esc, -1, kKeyEsc, false},
    {cmd::quit, 0, nullptr, false},
    {cmd::top, 1, nullptr, false},
    {cmd::last, 2, nullptr, false},
    {cmd::help, 3, kHelpBracket, false},  // the one row whose key column is wider
    {cmd::cut, 4, nullptr, false},
    {cmd::designate, 5, nullptr, false},
    {cmd::copy, 6, nullptr, false},
    {cmd::search, 7, nullptr, false},
    {cmd::id, 8, nullptr, false},
    {cmd::tree, 9, nullptr, false},
    {cmd::tree, 109, nullptr, true},
    {cmd::dos, 10, nullptr, false},
    {cmd::file_back, 11, nullptr, false},
    {cmd::file_forward, 12, nullptr, false},
    {cmd::file_choose, 13, nullptr, false},
    {cmd::cancel_selections, 14, nullptr, false},
    {cmd::cancel_deletions, 15, nullptr, false},
    {cmd::tag, 16, nullptr, false},
    {cmd::tag_back, 17, nullptr, false},
    {cmd::tag_forward, 18, nullptr, false},
    {cmd::post, 19, nullptr, false},
    {cmd::write_quit, 20, nullptr, false},
    {cmd::title_output, 21, nullptr, false},
    {cmd::search_back, 22, nullptr, false},
    {cmd::search_forward, 23, nullptr, false},
    {cmd::print, 24, nullptr, false},
    {cmd::organize_major, 25, nullptr, false},
    {cmd::organize_detail, 26, nullptr, false},
    {cmd::lines, 27, nullptr, false},
    {cmd::user_menu, 28, nullptr, false},
    {cmd::auto_display, 29, nullptr, false},
    {cmd::cancel_quit, 30, nullptr, false},
    {cmd::unread_back, 31, nullptr, false},
    {cmd::unread_forward, 32, nullptr, false},
    {cmd::plus50, 33, nullptr, false},
    {cmd::read_set, 34, nullptr, false},
    {cmd::read_cancel, 35, nullptr, false},
    {cmd::jump, 36, nullptr, false},
    {cmd::type, 37, nullptr, false},
    {cmd::tree_id, 38, nullptr, false},
    {cmd::post2, 39, nullptr, false},
    {cmd::parent_back, 47, nullptr, false},
    {cmd::parent_forward, 48, nullptr, false},
    {cmd::user(1), 49, kUserBracket, false},
    {cmd::user(2), 50, kUserBracket, false},
    {cmd::user(3), 51, kUserBracket, false},
    {cmd::user(4), 52, kUserBracket, false},
    {cmd::user(5), 53, kUserBracket, false},
    {cmd::user(6), 54, kUserBracket, false},
    {cmd::user(7), 55, kUserBracket, false},
    {cmd::user(8), 56, kUserBracket, false},
    {cmd::user(9), 57, kUserBracket, false},
    {cmd::user(10), 58, kUserBracket, false},
    {cmd::user(11), 59, kUserBracket, false},
    {cmd::user(12), 60, kUserBracket, false},
    {cmd::user(13), 61, kUserBracket, false},
    {cmd::user(14), 62, kUserBracket, false},
    {cmd::user(15), 63, kUserBracket, false},
    {cmd::select_up_to, 64, nullptr, false},
    {cmd::select_group, 65, nullptr, false},
    {cmd::commented, 66, nullptr, false},
    {cmd::select_uncommented, 67, nullptr, false},
};

// Whether the row is on the screen's pages.
bool shown(int in_view, const HelpRow& r) {
    const CommandInfo* info = command_info(r.command);
    return !in_view || (info && info->view);
}

// The e-th row shown on the screen.
const HelpRow* row_at(int in_view, int e) {
    int n = 0;
    for (const HelpRow& r : kHelpRows) {
        if (!shown(in_view, r)) continue;
        if (n++ == e) return &r;
    }
    return nullptr;
}

// Overwrites bytes [from, from + width) of s with text, padded with blanks.
void put_field(std::string& s, std::size_t from, std::size_t width, const char* text) {
    if (s.size() < from + width) s.resize(from + width, ' ');
    std::size_t n = std::strlen(text);
    if (n > width) n = width;
    s.replace(from, n, text, n);
    for (std::size_t i = n; i < width; ++i) s[from + i] = ' ';
}

std::string row_text(int in_view, const HelpRow& r) {
    const CommandInfo* info = command_info(r.command);
    // The content view's 前項 / 次項 rows name its own labels.
    int slot = r.slot;
    if (in_view && info && info->alt_slot >= 0 && !(info->flags & command_flag::alt_outside_normal))
        slot = info->alt_slot;

    std::string s;
    if (r.key_text) {
        s = r.key_text;
    } else {
        char label[6] = "     ";
        const char* builtin = nullptr;
        if (info) builtin = slot == info->alt_slot ? info->alt_label : info->label;
        if (builtin) std::memcpy(label, builtin, std::strlen(builtin) < 5 ? std::strlen(builtin) : 5);
        s = std::string(kOpen) + label + kClose;
    }
    const char* help = nullptr;
    if (r.normal_help) help = kCommandNormalHelp;
    else if (info) help = command_help(*info, in_view != 0);
    if (help) s += help;

    if (r.command >= cmd::user_first && r.command <= cmd::user_last) {
        const int n = r.command - cmd::user_first;
        if (settings.user_commands[n][0]) {
            char name[13];
            user_command_name(n, 5, name);
            put_field(s, 2, 5, name);
            user_command_name(n, 12, name);
            put_field(s, 11, 12, name);
        }
    }
    if (slot >= 0 && label_slot_configured(slot)) put_field(s, 2, 5, label_slot_text(slot));
    return s;
}

int page_count(int rows, int per_page) { return (rows + per_page - 1) / per_page; }

void draw_page(int in_view, int first, int per_page) {
    const int rows = help_row_count(in_view);
    const int page = first / per_page + 1;
    const int pages = page_count(rows, per_page);
    char title[80];
    std::snprintf(title, sizeof title, "%s (%d/%d)", in_view ? kTitleView : kTitleList, page, pages);
    // Every page but the last has a next one; the page count decides, so
    // that a last row alone on its page can still be reached.
    const char* footer = page == 1 ? kFooterFirst : page < pages ? kFooterMiddle : kFooterLast;
    con_draw_window(2, 2, per_page + 3, 76, title, footer);
    con_locate(10, 3);
    con_put_text(kHeadFunction);
    con_locate(45, 3);
    con_put_text(kHeadKeys);
    for (int i = 0; i < per_page && first + i < rows; ++i) {
        const int e = first + i;
        con_locate(3, i + 4);
        con_put_text(help_row_text(in_view, e).c_str());
        con_locate(45, i + 4);
        con_put_text(help_key_names(help_row_command(in_view, e)).c_str());
    }
    std::string jump = kJumpLine;
    if (label_slot_configured(kJumpSlot)) put_field(jump, 2, 5, label_slot_text(kJumpSlot));
    con_locate(4, per_page + 5);
    con_put_text(jump.c_str());
    con_normal();
}

}  // namespace

int help_row_count(int in_view) {
    int n = 0;
    for (const HelpRow& r : kHelpRows)
        if (shown(in_view, r)) ++n;
    return n;
}

uint8_t help_row_command(int in_view, int e) {
    const HelpRow* r = row_at(in_view, e);
    return r ? r->command : 0;
}

std::string help_row_text(int in_view, int e) {
    const HelpRow* r = row_at(in_view, e);
    return r ? row_text(in_view, *r) : std::string();
}

std::string help_key_names(uint8_t command) {
    std::string list;
    for (int code = 0; code < 256; ++code) {
        if (key_command(static_cast<uint8_t>(code)) != command) continue;
        const char* name = key_name(static_cast<uint8_t>(code));
        if (!name || !name[0]) continue;
        const std::size_t len = std::strlen(name);
        if (list.size() + len > kKeyNamesMax) break;
        if (!list.empty()) list += ',';
        list += name;
    }
    return list;
}

namespace {

// The pages being shown, for the redraw after a resize.
struct HelpPages {
    int in_view = 0;
    int first = 0;     // first row of the page shown
    int per_page = 1;  // rows a page

    void layout() {
        const int lines = screen_state.screen_lines;
        const int page = first / per_page;
        per_page = lines - 7 > 0 ? lines - 7 : 1;
        // The same page number, or the last page when there are fewer now.
        const int last_page = (help_row_count(in_view) - 1) / per_page;
        first = std::min(page, last_page) * per_page;
    }
    void draw() {
        con_clear_screen();
        con_draw_header();
        con_show_key_labels(0);
        draw_page(in_view, first, per_page);
        con_goto(1, 1);
    }
};
HelpPages* g_help = nullptr;

}  // namespace

void help_show(int in_view) {
    ScreenState& ss = screen_state;
    con_clear_screen();
    const LineMode saved_mode = con_line_mode();
    con_lines_restore(0);
    ss.screen_lines = static_cast<int16_t>(con_screen_lines());
    HelpPages pages;
    pages.in_view = in_view;
    pages.layout();
    HelpPages* const outer = g_help;
    g_help = &pages;
    ScreenHookScope redraw(screen_hooks.redraw, [] {
        g_help->layout();
        g_help->draw();
    });
    const int rows = help_row_count(in_view);
    int& first = pages.first;
    const int& per_page = pages.per_page;
    con_draw_header();
    con_show_key_labels(0);

    for (bool leave = false; !leave;) {
        draw_page(in_view, first, per_page);
        con_goto(1, 1);
        for (bool turned = false; !turned && !leave;) {
            const uint8_t b = con_read_byte();
            if (b == 0x1B || b == 0x0D) {
                leave = true;
            } else if (b == '\t' && first > 0) {
                first -= per_page;
                turned = true;
            } else if (b == ' ' && first + per_page < rows) {
                first += per_page;
                turned = true;
            } else if (b == 0xFF) {
                con_read_byte();
            }
        }
    }
    g_help = outer;
    con_clear_screen();
    // The line mode the screen below had, whatever size the terminal has
    // taken meanwhile.
    con_line_mode_restore(saved_mode);
    ss.screen_lines = static_cast<int16_t>(con_screen_lines());
}

}  // namespace rova
