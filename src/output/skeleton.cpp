// Skeleton files: post patterns kept in a file per area, offered in a menu
// by the post-2 command.
//
// A skeleton file's first 15 lines name the patterns (the text from each
// line's third byte). Four sections follow, each opened by a line beginning
// with "ヘッダ", "フッタ", "メッセ" or "ファイ"; in a section the line whose
// leading hexadecimal number is n holds pattern n's header, footer, quote
// prefix or file-name template, from its third byte.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "output/templates.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/screen_state.h"

namespace rova {
namespace {

constexpr const char* kMsgSkeletonFailed = "ｽｹﾙﾄﾝﾌｧｲﾙ読み込み失敗(%s)"_sj;
constexpr const char* kSkeletonTitle = "%-s : ﾊﾟﾀｰﾝを選択してください"_sj;
constexpr const char* kSkeletonFooter = "%-s : 数字, A～F,↑,↓,ﾘﾀｰﾝ,ESC"_sj;

constexpr int kSkeletonPatterns = 15;

// A line without its line end.
std::string chomp(const char* line) {
    std::string s = line;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// The text of a line from its third byte.
std::string from_third(const std::string& s) { return s.size() > 2 ? s.substr(2) : std::string(); }

// Reads at most two hexadecimal digits and stops at the first other character: "3 x" gives 3, "A "
// gives 10, "0F" gives 15. Without a leading digit the result is -1, which equals no pattern
// number.
int leading_hex(const std::string& s) {
    int v = 0;
    std::size_t i = 0;
    for (; i < s.size() && i < 2; ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else break;
        v = v * 16 + d;
    }
    return i == 0 ? -1 : v;
}

// Reads at most 8 bytes, so a full code field needs no terminator; a null code gives an empty
// text.
std::string area_text(const char* code) {
    std::string s;
    for (int i = 0; code && i < 8 && code[i]; ++i) s += code[i];
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string g_skeleton_path;  // the file the last menu read

}  // namespace

// Returns the index of the chosen line, or -1 on ESC or an empty list. choosable needs an entry
// for each line, since it is indexed by the cursor; index_of_key may be null, which leaves only
// the cursor keys and Return.
int choose_from_menu(int col, int width, int max_height, const char* title, const char* footer,
                     const std::vector<std::string>& lines, const std::vector<bool>& choosable,
                     int (*index_of_key)(int code)) {
    const int count = static_cast<int>(lines.size());
    if (count == 0) return -1;
    // With 25 screen lines and max_height 15 the window gets 15 rows; with 12 it gets 7 and the
    // list scrolls.
    int height = screen_state.screen_lines - 5;
    if (height > max_height) height = max_height;
    if (height < 1) height = 1;
    const int row = 2;
    int top = 0, cur = 0;
    con_draw_window(col, row, height, width, title, footer);
    for (;;) {
        for (int i = 0; i < height; ++i) {
            const int k = top + i;
            con_locate(col + 1, row + 1 + i);
            if (k == cur) con_set_color(34);
            else con_normal();
            std::string text = k < count ? lines[k] : std::string();
            char cut_buf[256];
            // The limit leaves a byte of cut_buf for the terminator. Padding the text to the full
            // width afterwards wipes what the row showed before scrolling.
            sjis_copy_cut(cut_buf, text.c_str(), static_cast<std::size_t>(width) < sizeof cut_buf - 1 ? width : 255);
            text = cut_buf;
            while (static_cast<int>(text.size()) < width) text += ' ';
            con_put_text(text.c_str());
        }
        con_normal();
        const int code = con_read_command_key(0);
        if (code == 0x1B) return -1;
        if (code == 0x0D) {
            // Return on a line that can't be chosen leaves the menu open.
            if (choosable[cur]) return cur;
            continue;
        }
        if (code == 0x90) {
            if (cur > 0) --cur;
            if (cur < top) top = cur;
            continue;
        }
        if (code == 0x91) {
            if (cur < count - 1) ++cur;
            if (cur >= top + height) top = cur - height + 1;
            continue;
        }
        // A direct key chooses at once, without moving the cursor, even for a line scrolled out of
        // view.
        const int k = index_of_key ? index_of_key(code) : -1;
        if (k >= 0 && k < count && choosable[k]) return k;
    }
}

// A pad_command that does not end in a separator is one file shared by all areas; otherwise it is
// a directory searched for the area's own file, then ETC.STN. The result is empty when nothing is
// configured.
std::string skeleton_file_name(const char* area_code, std::string* shown) {
    const char* pad = settings.pad_command;
    if (!pad || !pad[0]) return {};
    const std::size_t n = std::strlen(pad);
    const char last = pad[n - 1];
    // The backslash code 5Ch can also be the second byte of a double-byte character, such as 表
    // (95h 5Ch); there it belongs to the name and is no separator.
    const bool is_dir = (last == '\\' || last == '/') && !(n >= 2 && sjis_pair_at(pad, static_cast<int>(n) - 2));
    if (!is_dir) {
        if (shown) *shown = "--------";
        return name_found_from_sjis(pad);
    }
    const std::string code = area_text(area_code);
    if (!code.empty()) {
        // The code is a log value: it names a file in the directory, never
        // another directory.
        const std::string own = name_found_from_sjis(std::string(pad) + file_name_safe(code) + ".STN");
        FileStatus st;
        // A code that cleaning changes is refused: "A/B" would become "AB" and open another area's
        // file.
        if (file_name_safe(code) == code && dos_stat(own.c_str(), &st) && !st.is_dir) {
            if (shown) *shown = code;
            return own;
        }
    }
    if (shown) *shown = "ETC";
    // Returned without a check that it exists; the caller learns that when opening it.
    return name_found_from_sjis(std::string(pad) + "ETC.STN");
}

namespace {

// Maps keys to zero-based indexes: digit 1 gives 0, A gives 9 and F gives 14, the last of the 15
// patterns.
int skeleton_key(int code) {
    if (code >= 0x81 && code <= 0x89) return code - 0x81;  // digits 1 to 9
    if (code >= 'A' && code <= 'F') return code - 'A' + 9;
    if (code >= 'a' && code <= 'f') return code - 'a' + 9;
    return -1;
}

}  // namespace

// Returns the zero-based pattern after loading it into the settings, or -1 when the file can't be
// read or the user leaves the menu.
int skeleton_menu(const char* area_code) {
    std::string shown;
    const std::string path = skeleton_file_name(area_code, &shown);
    DosFile f;
    if (path.empty() || !f.open(path.c_str(), FileMode::read_text)) {
        std::string msg(path.size() + 64, '\0');
        std::snprintf(msg.data(), msg.size(), kMsgSkeletonFailed, name_for_screen(path).c_str());
        con_message_wait(msg.c_str());
        return -1;
    }
    std::vector<std::string> lines;
    std::vector<bool> choosable;
    char buf[300];
    for (int i = 0; i < kSkeletonPatterns && f.gets(buf, sizeof buf); ++i) {
        const std::string text = from_third(chomp(buf));
        char line[128];
        std::snprintf(line, sizeof line, " %1X : %-35s", i + 1, text.c_str());
        lines.push_back(line);
        // A pattern without a name keeps its row, so the numbering holds, but can't be chosen.
        choosable.push_back(!text.empty());
    }
    f.close();
    // Set before the load below, which reads its pattern from this path.
    g_skeleton_path = path;
    char title[96], footer[96];
    std::snprintf(title, sizeof title, kSkeletonTitle, shown.c_str());
    std::snprintf(footer, sizeof footer, kSkeletonFooter, shown.c_str());
    const int k = choose_from_menu(17, 40, kSkeletonPatterns, title, footer, lines, choosable, skeleton_key);
    if (k < 0) return -1;
    if (!load_skeleton_pattern(k)) return -1;
    return k;
}

// n is zero-based. False means that no file could be opened; a pattern missing from a section
// still gives true.
bool load_skeleton_pattern(int n) {
    // Without an earlier menu the empty area code leads to the shared file or ETC.STN.
    if (g_skeleton_path.empty()) g_skeleton_path = skeleton_file_name("", nullptr);
    DosFile f;
    if (g_skeleton_path.empty() || !f.open(g_skeleton_path.c_str(), FileMode::read_text)) return false;
    std::vector<std::string> all;
    char buf[600];
    while (f.gets(buf, sizeof buf)) all.push_back(chomp(buf));
    f.close();
    static const char* const kSections[] = {"ヘッダ"_sj, "フッタ"_sj, "メッセ"_sj, "ファイ"_sj};
    PostTemplateSet& set = settings.post_templates[1];
    // Skips the name lines, so a name that begins like a heading opens no section.
    std::size_t pos = kSkeletonPatterns < static_cast<int>(all.size()) ? kSkeletonPatterns : all.size();
    // pos only moves forward, so sections are found in this order alone; a missing heading ends
    // the search for the later ones too.
    for (int section = 0; section < 4; ++section) {
        const char* head = kSections[section];
        while (pos < all.size() && all[pos].compare(0, std::strlen(head), head) != 0) ++pos;
        if (pos >= all.size()) break;
        ++pos;
        std::string text;
        bool found = false;
        for (std::size_t k = pos; k < all.size(); ++k) {
            bool other_head = false;
            // Any heading ends the section, or a line of the next one could be taken for this
            // pattern.
            for (const char* h : kSections) other_head = other_head || all[k].compare(0, std::strlen(h), h) == 0;
            if (other_head) break;
            if (leading_hex(all[k]) == n + 1) {
                text = from_third(all[k]);
                found = true;
                break;
            }
        }
        // No line leaves the field as it was, while a line with only a number empties it.
        if (!found) continue;
        // Each entry of the set gets the same text, cut to its field.
        for (PostTemplateEntry& e : set.entries) {
            switch (section) {
                case 0: sjis_copy_cut(e.header, text.c_str(), sizeof e.header - 1); break;
                case 1: sjis_copy_cut(e.footer, text.c_str(), sizeof e.footer - 1); break;
                case 2: sjis_copy_cut(e.message, text.c_str(), sizeof e.message - 1); break;
                case 3: sjis_copy_cut(e.file, text.c_str(), sizeof e.file - 1); break;
            }
        }
    }
    return true;
}

}  // namespace rova
