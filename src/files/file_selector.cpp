#include "files/file_selector.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "config/settings.h"
#include "files/list_window.h"
#include "persist/unread_memory.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text_codec.h"
#include "screen/con_hooks.h"
#include "screen/console.h"
#include "screen/line_editor.h"
#include "screen/screen_state.h"

namespace rova {

DirListing dir_listing;

void file_selector_reset() { free_dir_listing(); }

namespace {

constexpr const char* kMsgNameTooLong = "ﾌｧｲﾙ名が長すぎます"_sj;

constexpr int kListCol = 16;
constexpr int kListRow = 2;
constexpr int kListWidth = 47;
constexpr int kEditCap = 255;  // the line editor's largest text

bool pair_at(const std::string& s, std::size_t i) {
    return i + 1 < s.size() && sjis_is_lead(static_cast<uint8_t>(s[i])) &&
           sjis_is_trail(static_cast<uint8_t>(s[i + 1]));
}

bool has_drive(const std::string& s) {
    return s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]));
}

// The elements of a path, read as the platform reads it: '/' always
// separates, '\' unless it is the second byte of a double-byte character.
// The drive prefix is left out; `absolute` tells whether a separator led.
std::vector<std::string> split_path(const std::string& path, bool* absolute) {
    std::string s = has_drive(path) ? path.substr(2) : path;
    std::vector<std::string> parts;
    std::string cur;
    *absolute = !s.empty() && (s[0] == '\\' || s[0] == '/');
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (pair_at(s, i)) {
            cur.append(s, i, 2);
            ++i;
        } else if (s[i] == '\\' || s[i] == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += s[i];
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

std::string join_path(const std::vector<std::string>& parts) {
    std::string out = "C:";
    for (const std::string& p : parts) {
        append_separator(out);
        out += p;
    }
    if (parts.empty()) out += '\\';
    return out;
}

// The full path of a directory text: the current directory in front of a
// relative one, "." and ".." taken out. Letters keep their case, so that a
// name chosen from a listing stays the name the directory holds.
std::string full_dir_path(const std::string& text) {
    bool absolute = false;
    std::vector<std::string> rel = split_path(text, &absolute);
    std::vector<std::string> parts;
    if (!absolute) {
        bool unused = false;
        parts = split_path(dos_working_dir(), &unused);
    }
    for (const std::string& e : rel) {
        if (e == ".") continue;
        if (e == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(e);
    }
    return join_path(parts);
}

bool is_root(const std::string& full) {
    bool absolute = false;
    return split_path(full, &absolute).empty();
}

// The last element of a path, or "".
std::string last_element(const std::string& path) {
    bool absolute = false;
    std::vector<std::string> parts = split_path(path, &absolute);
    return parts.empty() ? std::string() : parts.back();
}

// A path as the window title shows it: each element through display_name.
std::string display_path(const std::string& full) {
    bool absolute = false;
    std::vector<std::string> parts = split_path(full, &absolute);
    std::string out = "C:";
    for (const std::string& p : parts) out += "\\" + display_name(p.c_str());
    if (parts.empty()) out += '\\';
    return out;
}

// The character code of the character at s (a double-byte character as
// lead * 256 + trail) and its length.
unsigned name_code(const unsigned char* s, int* len) {
    if (sjis_is_lead(s[0]) && sjis_is_trail(s[1])) {
        *len = 2;
        return s[0] * 256u + s[1];
    }
    *len = s[0] ? 1 : 0;
    return s[0];
}

bool is_dotdot(const DirListEntry* e) { return std::strcmp(e->name, "..") == 0; }

bool unread_table_in_use() {
    for (const char* line : unread_memory.unread_lines)
        if (line) return true;
    return false;
}

// The marks of a listed file from its line in the unread memory.
uint8_t unread_marks(const std::string& path) {
    const int slot = find_unread_line(path.c_str(), false);
    if (slot < 0) return 0;
    return std::strstr(unread_memory.unread_lines[static_cast<std::size_t>(slot)], " @") ? kMarkAllRead
                                                                                          : kMarkReadSome;
}

// Compares ASCII letters without case; double-byte characters exactly.
bool starts_with_path(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (pair_at(prefix, i)) {
            if (text.compare(i, 2, prefix, i, 2) != 0) return false;
            ++i;
            continue;
        }
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// The answer relative to the current directory, or "" when it is not below it.
std::string relative_to_current(const std::string& path) {
    std::string cwd = dos_working_dir();
    append_separator(cwd);
    if (path.size() <= cwd.size() || !starts_with_path(path, cwd)) return {};
    return path.substr(cwd.size());
}

// Bytes of `text` that fit n, never splitting a double-byte character.
std::string cut_to(const std::string& text, std::size_t n) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t len = pair_at(text, i) ? 2 : 1;
        if (i + len > n) break;
        i += len;
    }
    return text.substr(0, i);
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_ascii_text(std::string_view s) {
    for (const char c : s)
        if (static_cast<uint8_t>(c) >= 0x80) return false;
    return true;
}

// The answer typed at the prompt as a name of the file system. The prompt
// showed `raw` (a name of the file system: a listed path, the caller's
// start text) in its screen form; the longest leading part of it, up to a
// separator, that the user left as shown keeps the bytes of `raw`, so a
// name from a listing opens as the directory holds it, even one with
// characters the screen cannot show. What was typed after it is Shift-JIS
// text and becomes a name in the locale's encoding (an older Shift-JIS name
// that exists is found again).
std::string name_from_prompt(const std::string& answer, const std::string& raw) {
    // Only elements that are plainly names of the file system (ASCII or
    // UTF-8) are kept as bytes: a Shift-JIS element may be a setting's text
    // (a name to make in the locale's encoding) as well as an older name,
    // which name_found_from_sjis finds again when it exists.
    std::size_t limit = 0;
    for (std::size_t i = 0, start = 0; i <= raw.size(); ++i) {
        if (i < raw.size() && !is_separator(raw[i])) continue;
        const std::string_view elem(raw.data() + start, i - start);
        if (!is_ascii_text(elem) && !looks_utf8(elem)) break;
        limit = i;
        start = i + 1;
    }
    for (std::size_t b = limit; b > 0; --b) {
        if (b < raw.size() && !is_separator(raw[b])) continue;
        const std::string shown = display_name(raw.substr(0, b).c_str());
        if (answer.compare(0, shown.size(), shown) != 0) continue;
        if (answer.size() > shown.size() && !is_separator(answer[shown.size()])) continue;
        return name_found_from_sjis(answer.substr(shown.size()), raw.substr(0, b));
    }
    return name_found_from_sjis(answer);
}

}  // namespace

// --- names ------------------------------------------------------------------

std::string display_name(const char* raw) { return name_for_screen(raw ? raw : ""); }

std::string name_columns(const char* raw) {
    const std::string d = display_name(raw);
    const std::size_t dot = d.find('.');
    const bool one_dot = dot == std::string::npos || d.find('.', dot + 1) == std::string::npos;
    if (!d.empty() && d[0] != '.' && one_dot) {
        const std::string base = d.substr(0, dot);
        const std::string ext = dot == std::string::npos ? std::string() : d.substr(dot + 1);
        if (sjis_columns(base) <= 8 && sjis_columns(ext) <= 3) return fit_columns(base, 8) + "." + fit_columns(ext, 3);
    }
    return fit_columns(d, 12);
}

std::string size_columns(int64_t size) {
    char buf[32];
    if (size <= 9999999)
        std::snprintf(buf, sizeof buf, "%7lld", static_cast<long long>(size));
    else if (size / 1024 <= 999999)
        std::snprintf(buf, sizeof buf, "%6lldK", static_cast<long long>(size / 1024));
    else
        std::snprintf(buf, sizeof buf, "%6lldM", static_cast<long long>(size / (1024 * 1024)));
    return buf;
}

std::string file_date_text(int64_t mtime) {
    std::time_t t = static_cast<std::time_t>(mtime);
    std::tm tm{};
    if (const std::tm* lt = std::localtime(&t)) tm = *lt;
    char buf[32];
    std::snprintf(buf, sizeof buf, " %02d-%02d-%02d %02d:%02d", (tm.tm_year + 1900) % 100, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min);
    return buf;
}

std::string dir_entry_line(const DirListEntry& e) {
    std::string line;
    if (e.attr & kAttrDirectory) {
        const std::string d = display_name(e.name);
        const std::string field = sjis_columns(d) + 1 <= 13 ? d + "\\" : fit_columns(d, 12) + "\\";
        line = "  " + fit_columns(field, 13) + "  <DIR>";
    } else {
        const char mark = (e.attr & kMarkAllRead) ? '*' : (e.attr & kMarkReadSome) ? '+' : ' ';
        line = std::string(" ") + mark + name_columns(e.name) + " " + size_columns(e.size);
    }
    line += file_date_text(e.mtime);
    line += ' ';
    line += (e.attr & kAttrReadOnly) ? " R" : " _";
    line += (e.attr & kAttrHidden) ? " H" : " _";
    line += (e.attr & kAttrSystem) ? " S" : " _";
    line += (e.attr & kAttrArchive) ? " A" : " _";
    line += ' ';
    return line;
}

int compare_names(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;;) {
        int lx = 0, ly = 0;
        const unsigned cx = name_code(x, &lx);
        const unsigned cy = name_code(y, &ly);
        if (cx != cy) return cx < cy ? -1 : 1;
        if (cx == 0) return 0;
        x += lx;
        y += ly;
    }
}

void append_separator(std::string& text) {
    // Read the text as the platform does, to see how it ends.
    bool lone_lead = false, ends_sep = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        lone_lead = ends_sep = false;
        if (pair_at(text, i)) {
            ++i;
        } else if (text[i] == '\\' || text[i] == '/') {
            ends_sep = true;
        } else {
            lone_lead = sjis_is_lead(static_cast<uint8_t>(text[i]));
        }
    }
    if (ends_sep) return;
    // A UTF-8 name may end in a byte that reads as a lead byte; a '\' after
    // it would be taken for the second byte of a double-byte character.
    text += lone_lead ? '/' : '\\';
}

// --- the listing --------------------------------------------------------------

void free_dir_listing() {
    for (DirListEntry* e = dir_listing.head; e;) {
        DirListEntry* next = e->next;
        far_free(e->name);
        far_free(e);
        e = next;
    }
    dir_listing = {};
}

bool add_dir_entry(const char* name, uint8_t attr, int64_t mtime, int64_t size) {
    auto* e = static_cast<DirListEntry*>(far_calloc(sizeof(DirListEntry)));
    if (!e) return false;
    e->name = far_strdup(name);
    if (!e->name) {
        far_free(e);
        return false;
    }
    e->attr = attr;
    e->mtime = mtime;
    e->size = size;

    const int mode = settings.dir_sort_mode;
    DirListEntry* after = dir_listing.tail;
    if (mode != 0 && dir_listing.head) {
        const bool odd = mode & 1;
        const bool is_dir = attr & kAttrDirectory;
        for (; after; after = after->prev) {
            const bool p_dir = after->attr & kAttrDirectory;
            if (is_dir && !p_dir) continue;  // directories come before files
            if (is_dir && is_dotdot(after)) break;
            if (!is_dir && p_dir) break;
            bool walk_on;
            if (mode >= 3 && mtime != after->mtime) {
                const bool older = mtime < after->mtime;
                walk_on = odd ? older : !older;
            } else {
                const bool smaller = compare_names(name, after->name) < 0;
                walk_on = odd ? smaller : !smaller;
            }
            if (!walk_on) break;
        }
    }
    if (after) {
        e->prev = after;
        e->next = after->next;
        if (after->next) after->next->prev = e;
        else dir_listing.tail = e;
        after->next = e;
    } else {
        e->next = dir_listing.head;
        if (dir_listing.head) dir_listing.head->prev = e;
        else dir_listing.tail = e;
        dir_listing.head = e;
    }
    ++dir_listing.count;
    return true;
}

int list_directory(const char* dir) {
    free_dir_listing();
    std::vector<DirEntry> entries;
    if (!dos_list_dir(dir, &entries)) return -1;
    const std::string base = dir;
    if (!is_root(base)) {
        std::string up = base;
        append_separator(up);
        up += "..";
        FileStatus st;
        const int64_t t = dos_stat(up.c_str(), &st) ? st.mtime : 0;
        add_dir_entry("..", kAttrDirectory, t, 0);
    }
    // Handing the entries over in their final order lets each placement stop
    // at the tail at once; the names of a directory are unique, so the
    // result is the one add_dir_entry gives for any order.
    const int mode = settings.dir_sort_mode;
    if (mode != 0) {
        std::sort(entries.begin(), entries.end(), [mode](const DirEntry& a, const DirEntry& b) {
            if (a.is_dir != b.is_dir) return a.is_dir;
            const bool up = mode & 1;
            if (mode >= 3 && a.mtime != b.mtime) return up ? a.mtime < b.mtime : a.mtime > b.mtime;
            const int c = compare_names(a.name.c_str(), b.name.c_str());
            return up ? c < 0 : c > 0;
        });
    }
    const bool marks = unread_table_in_use();
    for (const DirEntry& d : entries) {
        if (d.hidden && settings.list_hide_system) continue;
        uint8_t attr = d.is_dir ? kAttrDirectory : kAttrArchive;
        if (d.hidden) attr |= kAttrHidden;
        if (d.read_only) attr |= kAttrReadOnly;
        if (!d.is_dir && marks) {
            std::string path = base;
            append_separator(path);
            attr |= unread_marks(path + d.name);
        }
        add_dir_entry(d.name.c_str(), attr, d.mtime, d.size);  // out of memory: left out
    }
    return dir_listing.count > 0 ? dir_listing.count : -1;
}

// --- classify, browse, ask ----------------------------------------------------

int classify_path(std::string& text) {
    if (text.empty() || (text.size() == 2 && has_drive(text))) {
        text = full_dir_path(text.empty() ? "" : "\\");
        return kPathIsDir;
    }
    FileStatus st;
    if (dos_stat(text.c_str(), &st) && st.is_dir) {
        text = full_dir_path(text);
        return kPathIsDir;
    }
    return kPathNotDir;
}

namespace {

// browse_directory; `shown` tells whether a listing window was drawn.
int browse(std::string& text, bool* shown) {
    *shown = false;
    std::string came_from;  // after "..": the directory just left
    for (;;) {
        if (classify_path(text) == kPathNotDir) {
            free_dir_listing();
            return 0;
        }
        if (list_directory(text.c_str()) < 0) {
            free_dir_listing();
            return -1;
        }
        std::vector<const DirListEntry*> rows;
        for (const DirListEntry* e = dir_listing.head; e; e = e->next) rows.push_back(e);
        ListPager pager;
        pager.count = static_cast<int>(rows.size());
        pager.rows = list_window_rows();
        int start = 0;
        for (std::size_t i = 0; i < rows.size() && !came_from.empty(); ++i)
            if (came_from == rows[i]->name) start = static_cast<int>(i);
        pager.show_aligned(start);

        ListWindow win;
        win.col = kListCol;
        win.row = kListRow;
        win.width = kListWidth;
        win.title = display_path(text);
        win.line = [&rows](int i) { return dir_entry_line(*rows[static_cast<std::size_t>(i)]); };
        *shown = true;
        const int pick = run_list_window(win, pager);
        if (pick < 0) {
            free_dir_listing();
            return kPathIsDir;
        }
        const std::string name = rows[static_cast<std::size_t>(pick)]->name;
        came_from = name == ".." ? last_element(text) : std::string();
        append_separator(text);
        text += name;
    }
}

}  // namespace

namespace {

// The file-name prompt under the listing, for the redraw after a resize.
struct AskedName {
    const char* prompt;
    const std::string* text;
    void (*below)();
} g_asked{};

void redraw_prompt_line() {
    if (g_asked.below) g_asked.below();
    con_clear_message_line();
    con_prompt(g_asked.prompt);
    con_put_text(g_asked.text->c_str());
}

}  // namespace

int browse_directory(std::string& text) {
    bool shown = false;
    return browse(text, &shown);
}

bool ask_log_file(const char* prompt, char* buf, std::size_t cap) {
    if (cap < 2) return false;
    ScreenState& ss = screen_state;
    const int16_t saved_mode = ss.screen_mode;
    ss.screen_mode = 8;
    screen_hooks.build_key_labels();
    screen_hooks.show_key_labels(4);

    std::string text = cut_to(buf, kEditCap);
    bool answered = false;
    for (;;) {
        // The editor works on the screen form; the answer is a name again.
        const std::string start = cut_to(display_name(text.c_str()), kEditCap);
        uint8_t line[kEditCap + 3] = {};
        line[0] = kEditCap;
        line[1] = static_cast<uint8_t>(start.size());
        std::memcpy(line + 2, start.data(), start.size());
        con_clear_message_line();
        con_prompt(prompt);
        con_input_line(line, 1);
        const std::string typed = reinterpret_cast<const char*>(line + 2);
        if (typed == "\x1b") break;
        text = name_from_prompt(typed, text);

        bool shown = false;
        int r;
        {
            // While the listing is up, a resize draws the screen below, the
            // prompt with the name on the message line, then the listing.
            const std::string typed = text;  // as the prompt shows it
            g_asked = {prompt, &typed, nullptr};
            ScreenHookScope redraw(screen_hooks.redraw, redraw_prompt_line);
            g_asked.below = redraw.below();
            r = browse(text, &shown);
        }
        // The listing was drawn over the screen: the screen comes back
        // before the prompt or the caller goes on.
        if (shown) screen_hooks.redraw();
        if (r == -1 || r == kPathIsDir) {
            append_separator(text);
            text = cut_to(text, kEditCap);
            continue;
        }
        std::string answer = text;
        if (answer.size() > cap - 1) {
            const std::string rel = relative_to_current(answer);
            if (!rel.empty() && rel.size() <= cap - 1) answer = rel;
        }
        if (answer.size() > cap - 1) {
            con_message_wait(kMsgNameTooLong);
            text = cut_to(text, kEditCap);
            continue;
        }
        std::memcpy(buf, answer.c_str(), answer.size() + 1);
        answered = true;
        break;
    }
    con_clear_message_line();
    ss.screen_mode = saved_mode;
    screen_hooks.build_key_labels();
    const int bank = (saved_mode == 6 || saved_mode == 8) ? 4 : 0;
    ss.label_bank = static_cast<int8_t>(bank);
    screen_hooks.show_key_labels(bank);
    return answered;
}

}  // namespace rova
