// The help pages of the title list and the content view, and their tables.
//
// A row's text is its key column (11 bytes: "［label］…" for the commands
// with a label slot, a key name for the others) and the command's help text
// on that screen from the command table. The key column's label is bytes 2
// to 6; a configured label replaces them, and a user command's name goes
// there and, again, into bytes 11 to 22 before "の呼び出し".
#include "screen/help.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "screen/console.h"
#include "screen/frame.h"
#include "screen/keyboard.h"
#include "screen/labels.h"
#include "screen/screen_state.h"

namespace rova {
namespace {

constexpr char kKeyUp[] = " \x81\xAA      \x81" "c";                     // " ↑      …"
constexpr char kKeyDown[] = " \x81\xAB      \x81" "c";                   // " ↓      …"
constexpr char kKeyLeft[] = " \x81\xA9      \x81" "c";                   // " ←      …"
constexpr char kKeyRight[] = " \x81\xA8      \x81" "c";                  // " →      …"
constexpr char kKeySelect[] = " \x91I\x91\xF0    \x81" "c";              // " 選択    …"
constexpr char kKeyReturn[] = " \x83\x8A\x83^\x81[\x83\x93\x81" "c";     // " リターン…"
constexpr char kKeyEsc[] = " ESC     \x81" "c";                          // " ESC     …"
constexpr char kOpen[] = "\x81m";                                        // "［"
constexpr char kClose[] = "\x81n\x81" "c";                               // "］…"
constexpr char kHelpBracket[] = "\x81m\xCD\xD9\xCC\xDF \x81n \x81" "c";  // "［ﾍﾙﾌﾟ ］ …"
constexpr char kUserBracket[] = "\x81mxxxxx\x81n\x81" "c";               // "［xxxxx］…"

// " 内容表示画面のキー操作説明"
constexpr char kTitleView[] =
    " \x93\xE0\x97" "e\x95\\\x8E\xA6\x89\xE6\x96\xCA\x82\xCC\x83L\x81[\x91\x80\x8D\xEC\x90\xE0\x96\xBE";
// " ﾀｲﾄﾙ一覧表示画面のキー操作説明"
constexpr char kTitleList[] =
    " \xC0\xB2\xC4\xD9\x88\xEA\x97\x97\x95\\\x8E\xA6\x89\xE6\x96\xCA\x82\xCC\x83L\x81[\x91\x80\x8D\xEC\x90\xE0\x96\xBE";
// "ESC･ﾘﾀｰﾝｷｰ:戻る  SPACEｷｰ:次頁"
constexpr char kFooterFirst[] = "ESC\xA5\xD8\xC0\xB0\xDD\xB7\xB0:\x96\xDF\x82\xE9  SPACE\xB7\xB0:\x8E\x9F\x95\xC5";
// "ESC･ﾘﾀｰﾝｷｰ:戻る  TABｷｰ:前頁  SPACEｷｰ:次頁"
constexpr char kFooterMiddle[] =
    "ESC\xA5\xD8\xC0\xB0\xDD\xB7\xB0:\x96\xDF\x82\xE9  TAB\xB7\xB0:\x91O\x95\xC5  SPACE\xB7\xB0:\x8E\x9F\x95\xC5";
// "ESC･ﾘﾀｰﾝｷｰ:戻る  TABｷｰ:前頁"
constexpr char kFooterLast[] = "ESC\xA5\xD8\xC0\xB0\xDD\xB7\xB0:\x96\xDF\x82\xE9  TAB\xB7\xB0:\x91O\x95\xC5";
constexpr char kHeadFunction[] = "\x8B@\x94\\\x82\xCC\x90\xE0\x96\xBE";  // "機能の説明"
constexpr char kHeadKeys[] = "\x83L\x81[\x82\xCC\x8E\xED\x97\xDE";       // "キーの種類"
// "「JUMP@」　｢ ｣：前後の内容へ  ｢-｣：MAIL/HP/MESの内容へ　｢*｣：未読の内容へ"
constexpr char kJumpLine[] =
    "\x81uJUMP@\x81v\x81@\xA2 \xA3\x81" "F\x91O\x8C\xE3\x82\xCC\x93\xE0\x97" "e\x82\xD6  \xA2-\xA3\x81"
    "FMAIL/HP/MES\x82\xCC\x93\xE0\x97" "e\x82\xD6\x81@\xA2*\xA3\x81" "F\x96\xA2\x93\xC7\x82\xCC\x93\xE0\x97"
    "e\x82\xD6";

constexpr int kJumpSlot = 36;
constexpr int kKeyNamesMax = 32;

// One help row. slot: the label slot in the key column (-1: the row has a
// fixed key column, `key_text`). normal_help: 8Ah's second row, back to
// normal. list_only: the row is left out of the content view's pages.
struct HelpRow {
    uint8_t command;
    int16_t slot;
    const char* key_text;
    bool normal_help;
    bool list_only;
};

// The title list's rows in page order; the content view shows the same
// rows without the list-only ones.
constexpr HelpRow kHelpRows[] = {
    {0x90, -1, kKeyUp, false, false},
    {0x91, -1, kKeyDown, false, false},
    {0x92, -1, kKeyLeft, false, false},
    {0x93, -1, kKeyRight, false, false},
    {0xFF, -1, kKeySelect, false, false},
    {0x0D, -1, kKeyReturn, false, false},
    {0x1B, -1, kKeyEsc, false, false},
    {0x81, 0, nullptr, false, false},
    {0x82, 1, nullptr, false, false},
    {0x83, 2, nullptr, false, false},
    {0x84, 3, kHelpBracket, false, false},  // the one row whose key column is wider
    {0x85, 4, nullptr, false, false},
    {0x86, 5, nullptr, false, false},
    {0x87, 6, nullptr, false, false},
    {0x88, 7, nullptr, false, false},
    {0x89, 8, nullptr, false, false},
    {0x8A, 9, nullptr, false, false},
    {0x8A, 109, nullptr, true, false},
    {0xA1, 10, nullptr, false, false},
    {0xA2, 11, nullptr, false, false},
    {0xA3, 12, nullptr, false, false},
    {0xA4, 13, nullptr, false, true},
    {0xA5, 14, nullptr, false, false},
    {0xA6, 15, nullptr, false, false},
    {0xA7, 16, nullptr, false, false},
    {0xA8, 17, nullptr, false, false},
    {0xA9, 18, nullptr, false, false},
    {0xAA, 19, nullptr, false, false},
    {0xC1, 20, nullptr, false, true},
    {0xC2, 21, nullptr, false, false},
    {0xC3, 22, nullptr, false, false},
    {0xC4, 23, nullptr, false, false},
    {0xC5, 24, nullptr, false, false},
    {0xC6, 25, nullptr, false, true},
    {0xC7, 26, nullptr, false, true},
    {0xC8, 27, nullptr, false, false},
    {0xC9, 28, nullptr, false, false},
    {0xCA, 29, nullptr, false, false},
    {0xF5, 30, nullptr, false, true},
    {0xF6, 31, nullptr, false, false},
    {0xF7, 32, nullptr, false, false},
    {0xF8, 33, nullptr, false, false},
    {0xF9, 34, nullptr, false, false},
    {0xFA, 35, nullptr, false, false},
    {0xFB, 36, nullptr, false, false},
    {0xFC, 37, nullptr, false, true},
    {0xFD, 38, nullptr, false, false},
    {0xFE, 39, nullptr, false, false},
    {0x01, 47, nullptr, false, false},
    {0x02, 48, nullptr, false, false},
    {0x21, 49, kUserBracket, false, false},
    {0x22, 50, kUserBracket, false, false},
    {0x23, 51, kUserBracket, false, false},
    {0x24, 52, kUserBracket, false, false},
    {0x25, 53, kUserBracket, false, false},
    {0x26, 54, kUserBracket, false, false},
    {0x27, 55, kUserBracket, false, false},
    {0x28, 56, kUserBracket, false, false},
    {0x29, 57, kUserBracket, false, false},
    {0x2A, 58, kUserBracket, false, false},
    {0x2B, 59, kUserBracket, false, false},
    {0x2C, 60, kUserBracket, false, false},
    {0x2D, 61, kUserBracket, false, false},
    {0x2E, 62, kUserBracket, false, false},
    {0x2F, 63, kUserBracket, false, false},
    {0x03, 64, nullptr, false, false},
    {0x04, 65, nullptr, false, false},
    {0x05, 66, nullptr, false, false},
    {0x06, 67, nullptr, false, false},
};
constexpr int kHelpRowTotal = static_cast<int>(sizeof kHelpRows / sizeof kHelpRows[0]);

// The e-th row shown on the screen (in_view 1: list-only rows skipped).
const HelpRow* row_at(int in_view, int e) {
    int n = 0;
    for (const HelpRow& r : kHelpRows) {
        if (in_view && r.list_only) continue;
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
    if (in_view && info && info->alt_slot >= 0 && r.command != 0x8A) slot = info->alt_slot;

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
    else if (info) help = in_view ? info->help_view : info->help_list;
    if (help) s += help;

    if (r.command >= 0x21 && r.command <= 0x2F) {
        const int n = r.command - 0x21;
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
        if (!(in_view && r.list_only)) ++n;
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

void help_show(int in_view) {
    ScreenState& ss = screen_state;
    con_clear_screen();
    const int saved_lines = ss.screen_lines;
    con_lines_restore(0);
    ss.screen_lines = static_cast<int16_t>(con_screen_lines());
    const int per_page = ss.screen_lines - 7 > 0 ? ss.screen_lines - 7 : 1;
    const int rows = help_row_count(in_view);
    con_draw_header();
    con_show_key_labels(0);

    int first = 0;
    for (bool leave = false; !leave;) {
        draw_page(in_view, first, per_page);
        con_goto(1, 1);
        con_device().flush_input();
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
    con_clear_screen();
    con_lines_restore(saved_lines);
    ss.screen_lines = static_cast<int16_t>(con_screen_lines());
}

}  // namespace rova
