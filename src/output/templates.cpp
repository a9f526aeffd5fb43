// The template expander and the values behind its macros.
#include "output/templates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "config/script_file.h"
#include "config/settings.h"
#include "output/capture_access.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/content.h"
#include "reader/log_files.h"
#include "store/title_store.h"

namespace rova {

const char kServiceMailDomain[] = "@nifty-serve.example";

TitleValues title_values;
DateValues date_values;
PostValues post_values;
// The text of the group header of the title being written ($O while
// copying); empty outside the output commands.
char current_group_text[81];

void template_values_reset() {
    title_values = TitleValues{};
    date_values = DateValues{};
    post_values = PostValues{};
    current_group_text[0] = 0;
    set_copy_window(0, 80);
}

namespace {

// ------------------------------------------------------------ small helpers

void put(char* dst, std::size_t cap, const std::string& s) {
    std::size_t n = s.size() < cap - 1 ? s.size() : cap - 1;
    std::memcpy(dst, s.data(), n);
    dst[n] = 0;
}

// The 8-byte ID field of a record as a text.
std::string id_text(const char* id8) {
    std::size_t n = 0;
    while (n < 8 && id8[n]) ++n;
    return std::string(id8, n);
}

// Bytes [index, index + len) of a content line, stopping at its end; len < 0
// takes the rest of the line.
std::string field(const char* line, std::size_t index, int len = -1) {
    if (!line) return {};
    std::size_t n = 0;
    while (line[n] && line[n] != '\n' && line[n] != '\r') ++n;
    if (index >= n) return {};
    std::size_t take = n - index;
    if (len >= 0 && static_cast<std::size_t>(len) < take) take = static_cast<std::size_t>(len);
    return std::string(line + index, take);
}

std::size_t line_length(const char* line) {
    std::size_t n = 0;
    while (line && line[n] && line[n] != '\n' && line[n] != '\r') ++n;
    return n;
}

bool at(const char* line, std::size_t index, const char* what) {
    const std::size_t w = std::strlen(what);
    return line && line_length(line) >= index + w && std::memcmp(line + index, what, w) == 0;
}

// Trailing blanks and full-width blanks removed.
std::string trim_right(std::string s) {
    for (;;) {
        // Where the last character starts, scanning from the front so that a
        // trail byte 40h is never taken for a blank.
        std::size_t last = 0;
        for (std::size_t i = 0; i < s.size(); i += sjis_pair_at(s.c_str(), static_cast<int>(i)) ? 2 : 1) last = i;
        if (s.empty()) break;
        if (s.size() - last == 1 && s[last] == ' ') s.pop_back();
        else if (s.size() - last == 2 && static_cast<uint8_t>(s[last]) == 0x81 && s[last + 1] == 0x40) s.resize(last);
        else break;
    }
    return s;
}

std::string trim_blanks(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A text cut to n bytes without splitting a double-byte character.
std::string cut(const std::string& s, std::size_t n) {
    if (s.size() <= n) return s;
    std::size_t i = 0;
    while (i < n) {
        const std::size_t step = sjis_pair_at(s.c_str(), static_cast<int>(i)) ? 2 : 1;
        if (i + step > n) break;
        i += step;
    }
    return s.substr(0, i);
}

// ------------------------------------------------------------ copy window

int g_window_start = 0;
int g_window_end = 80;

}  // namespace

void set_copy_window(int start, int end) {
    g_window_start = start;
    g_window_end = end;
}

int copy_window(char* dst, const char* src) {
    const int start = g_window_start, end = g_window_end;
    set_copy_window(0, 80);
    int n = 0;
    const int len = src ? static_cast<int>(std::strlen(src)) : 0;
    // The window starts at a character: one that it cuts in two is left
    // out (its second byte alone could be any byte, even a separator).
    int i = 0;
    while (i < start && i < len) i += sjis_pair_at(src, i) ? 2 : 1;
    for (; i < end && i < len;) {
        if (sjis_pair_at(src, i)) {
            if (i + 1 >= end) break;
            dst[n++] = src[i];
            dst[n++] = src[i + 1];
            i += 2;
            continue;
        }
        // A lead byte whose second byte is not in the value (a field cut in
        // the middle of a character) would pair with the byte the template
        // puts after the value: it is dropped.
        const bool lone_lead_at_end = sjis_is_lead(static_cast<uint8_t>(src[i])) && (i + 1 >= len || i + 1 >= end);
        if (static_cast<uint8_t>(src[i]) >= 0x20 && !lone_lead_at_end) dst[n++] = src[i];
        ++i;
    }
    dst[n] = 0;
    return n;
}

namespace {

std::string alias_of(const std::string& value, bool use_default) {
    if (value.empty()) return {};
    for (const NamePair& p : settings.class_file_table) {
        if (!p.name[0]) continue;
        if (value == p.name) return p.value;
    }
    if (use_default && settings.class_file_default[0]) return settings.class_file_default;
    return value;
}

}  // namespace

int lookup_file_alias(char* dst, const char* value, bool use_default) {
    if (!value || !value[0]) {
        set_copy_window(0, 80);
        dst[0] = 0;
        return 0;
    }
    const std::string v = alias_of(value, use_default);
    return copy_window(dst, v.c_str());
}

std::string group_short_id(const char* id8) {
    const std::string id = id_text(id8);
    if (id.size() < 7) return id;
    return id.substr(0, 4) + id.substr(id.size() == 7 ? 5 : 6);
}

std::string room_code(unsigned kind, int room) {
    char first, second;
    int r = room;
    switch (kind) {
        case title_kind::library_header: first = '#'; second = '$'; break;
        case title_kind::room_header: first = '_'; second = '~'; break;
        case title_kind::room_list_header:
        case title_kind::room_search_header: first = '%'; second = '&'; break;
        case title_kind::forum_board_header: first = '_'; second = '~'; r = 21; break;
        default: return {};
    }
    char buf[4] = {};
    if (r <= 0) return {};
    if (r <= 9) std::snprintf(buf, sizeof buf, "%c%d", first, r);
    else if (r == 10) std::snprintf(buf, sizeof buf, "%cA", first);
    else if (r <= 19) std::snprintf(buf, sizeof buf, "%c%d", second, r - 10);
    else if (r == 20) std::snprintf(buf, sizeof buf, "%cA", second);
    else std::snprintf(buf, sizeof buf, "%cB", second);
    return buf;
}

// ------------------------------------------------------------ date and time

void refresh_date_values() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    DateValues& d = date_values;
    auto two = [](char* dst, int n) {
        n = ((n % 100) + 100) % 100;
        dst[0] = static_cast<char>('0' + n / 10);
        dst[1] = static_cast<char>('0' + n % 10);
        dst[2] = 0;
    };
    const int year = tm.tm_year + 1900;
    two(d.year4, year / 100);
    two(d.year4 + 2, year);
    two(d.year2, year);
    two(d.month, tm.tm_mon + 1);
    d.month_char[0] = "123456789ABC"[tm.tm_mon % 12];
    d.month_char[1] = 0;
    two(d.day, tm.tm_mday);
    two(d.hour, tm.tm_hour);
    two(d.hour12, tm.tm_hour % 12);
    std::snprintf(d.ampm, sizeof d.ampm, "%s", tm.tm_hour < 12 ? "AM" : "PM");
    two(d.minute, tm.tm_min);
    two(d.second, tm.tm_sec);
    static const char* const kAbbr[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kName[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonth[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static constexpr const char* kJp = "日月火水木金土"_sj;
    const int w = tm.tm_wday % 7;
    std::snprintf(d.weekday_abbr, sizeof d.weekday_abbr, "%s", kAbbr[w]);
    std::snprintf(d.weekday_name, sizeof d.weekday_name, "%s", kName[w]);
    std::snprintf(d.month_abbr, sizeof d.month_abbr, "%s", kMonth[tm.tm_mon % 12]);
    d.weekday_jp[0] = kJp[2 * w];
    d.weekday_jp[1] = kJp[2 * w + 1];
    d.weekday_jp[2] = 0;
}

// ------------------------------------------------------------ reply marks

int reply_level(const char* subject, std::size_t* rest) {
    int level = 0;
    std::size_t r = 0;
    const std::size_t n = subject ? std::strlen(subject) : 0;
    auto up = [&](std::size_t i) {
        const char c = subject[i];
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    };
    std::size_t i = 0;
    while (i < n) {
        const char c = up(i);
        if (c == ':') {
            r = ++i;
        } else if (c == 'R' && i + 2 < n && up(i + 1) == 'E' && subject[i + 2] == ':') {
            ++level;
            i += 2;  // the ':' is taken next and sets the rest
        } else if (c == '*' || c == '^') {
            ++i;
            int num = 0;
            bool digits = false;
            while (i < n && subject[i] >= '0' && subject[i] <= '9') {
                num = num * 10 + (subject[i] - '0');
                if (num > 9999) num = 9999;
                digits = true;
                ++i;
            }
            level += digits ? num : 1;
            r = i;
        } else if (c == 'R' || c == 'E' || c == ' ') {
            ++i;
        } else {
            break;
        }
    }
    while (r < n && subject[r] == ' ') ++r;
    if (rest) *rest = r;
    return level;
}

std::string reply_mark(const char* subject, const char* prefix, const char* suffix) {
    std::size_t rest = 0;
    const int level = reply_level(subject, &rest);
    std::string out;
    if (level > 0) out = std::string(prefix) + std::to_string(level + 1) + suffix;
    else out = suffix[0] ? suffix : "1";
    if (suffix[0] && subject) out += subject + rest;
    return out;
}

// ------------------------------------------------------------ address and names

std::string address_form(const char* text) {
    const std::string t = text ? text : "";
    if (t.find('@') != std::string::npos) return (settings.inet_mode & 1) ? t : "INET:" + t;
    if (t.find('.') != std::string::npos && !(settings.inet_mode & 2)) return "INET:" + t + kServiceMailDomain;
    return t;
}

std::string with_honorific(const char* poster) {
    const std::string name = poster ? poster : "";
    std::vector<std::string> tokens;
    std::string cur;
    for (const char* p = settings.handle_name; *p; ++p) {
        if (sjis_pair_at(p, 0)) {
            cur += p[0];
            cur += p[1];
            ++p;
            continue;
        }
        if (*p == ':' || *p == ',' || *p == '\n' || *p == '\r') {
            tokens.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    tokens.push_back(cur);
    if (!settings.handle_name[0]) return name;
    for (std::size_t i = 1; i < tokens.size(); ++i) {
        const std::string& e = tokens[i];
        if (!e.empty() && name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
            return name;
    }
    return name + tokens[0];
}

// ------------------------------------------------------------ per-title values

namespace {

void set_room(TitleValues& v, const TitleInfo* g) {
    if (!g) return;
    std::snprintf(v.room_number, sizeof v.room_number, "%d", g->room);
    std::snprintf(v.room_text, sizeof v.room_text, "%02d", g->room);
}

std::string padded(uint32_t n, bool long_header) {
    char buf[16];
    if (long_header) std::snprintf(buf, sizeof buf, "%05lu", static_cast<unsigned long>(n));
    else std::snprintf(buf, sizeof buf, "%03ld", static_cast<long>(n));
    return buf;
}

// ------------------------------------------------------------ header fields
//
// The values of a header line sit at fixed byte positions of the layouts
// the service used most. The recognizers accept other layouts as well (a
// shorter ID or name field, a wide header without the full-width blank, a
// date without its year, a label further in): where the line does not hold
// a value at its position, the value is looked for on the line.

bool is_digit_at(const std::string& s, std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// The offsets at which the characters of s begin.
std::vector<std::size_t> char_starts(const std::string& s) {
    std::vector<std::size_t> v;
    for (std::size_t i = 0; i < s.size(); i += sjis_pair_at(s.c_str(), static_cast<int>(i)) ? 2 : 1) v.push_back(i);
    return v;
}

bool blank_char(const std::string& s, std::size_t i) {
    return i < s.size() && (s[i] == ' ' || (static_cast<uint8_t>(s[i]) == 0x81 && i + 1 < s.size() && s[i + 1] == 0x40));
}

// Where the free text (a subject) that the layout puts at byte p begins,
// not before `floor` (the end of the field before it). It is at p when a
// character begins there after a blank (or at the floor); else it begins
// after the blanks at p, or at the start of the word p falls into (the
// last word when the line ends before p). The line's length when there is
// no such text.
std::size_t text_start(const std::string& s, std::size_t p, std::size_t floor) {
    const std::vector<std::size_t> starts = char_starts(s);
    auto char_before = [&](std::size_t i) {
        const auto it = std::lower_bound(starts.begin(), starts.end(), i);
        return it == starts.begin() ? std::string::npos : *(it - 1);
    };
    const bool begins = std::binary_search(starts.begin(), starts.end(), p);
    if (begins && p >= floor && !blank_char(s, p) && (p == floor || blank_char(s, char_before(p)))) return p;
    std::size_t q = p >= s.size() ? s.size() : begins ? p : char_before(p);
    if (q < s.size() && blank_char(s, q)) {
        while (q < s.size() && blank_char(s, q)) q += s[q] == ' ' ? 1 : 2;
        return std::max(q, floor);
    }
    for (std::size_t b; (b = char_before(q)) != std::string::npos && b >= floor && !blank_char(s, b);) q = b;
    return std::max(q, floor);
}

// The end of the word that begins at i (or i itself at a blank).
std::size_t word_end(const std::string& s, std::size_t i) {
    while (i < s.size() && !blank_char(s, i)) i += sjis_pair_at(s.c_str(), static_cast<int>(i)) ? 2 : 1;
    return i;
}

// "nn/nn/nn" (8 bytes, date) or "nn:nn" (5 bytes, time) at i.
bool date_shape(const std::string& s, std::size_t i) {
    for (int k = 0; k < 8; ++k)
        if (k % 3 == 2 ? !(i + k < s.size() && s[i + k] == '/') : !is_digit_at(s, i + k)) return false;
    return true;
}
bool time_shape(const std::string& s, std::size_t i) {
    return is_digit_at(s, i) && is_digit_at(s, i + 1) && i + 2 < s.size() && s[i + 2] == ':' && is_digit_at(s, i + 3) &&
           is_digit_at(s, i + 4);
}
bool short_date_shape(const std::string& s, std::size_t i) {
    return is_digit_at(s, i) && is_digit_at(s, i + 1) && i + 2 < s.size() && s[i + 2] == '/' && is_digit_at(s, i + 3) &&
           is_digit_at(s, i + 4) && !is_digit_at(s, i + 5);
}

// The message date of the line: 8 bytes at p when they are a date, else
// the first date on the line ("yy/mm/dd", the last 8 bytes of
// "yyyy/mm/dd", or "mm/dd"); and in *after where it ends.
std::string date_on(const std::string& s, std::size_t p, std::size_t* after) {
    *after = 0;
    if (date_shape(s, p)) {
        *after = p + 8;
        return s.substr(p, 8);
    }
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (i > 0 && is_digit_at(s, i - 1)) continue;
        if (is_digit_at(s, i) && is_digit_at(s, i + 1) && date_shape(s, i + 2)) {
            *after = i + 10;
            return s.substr(i + 2, 8);
        }
        if (date_shape(s, i) && !is_digit_at(s, i + 8)) {
            *after = i + 8;
            return s.substr(i, 8);
        }
        if (short_date_shape(s, i)) {
            *after = i + 5;
            return s.substr(i, 5);
        }
    }
    return {};
}

// The message time: 5 bytes at p when they are a time, else the first
// time on the line from `from`; *end (when given) is where it ends.
std::string time_on(const std::string& s, std::size_t p, std::size_t from, std::size_t* end = nullptr) {
    if (end) *end = 0;
    if (time_shape(s, p)) {
        if (end) *end = p + 5;
        return s.substr(p, 5);
    }
    for (std::size_t i = from; i + 5 <= s.size(); ++i)
        if ((i == 0 || !is_digit_at(s, i - 1)) && time_shape(s, i) && !is_digit_at(s, i + 5)) {
            if (end) *end = i + 5;
            return s.substr(i, 5);
        }
    return {};
}

void put_date_time(TitleValues& v, const char* line, std::size_t date_at, std::size_t time_at) {
    const std::string s = field(line, 0);
    std::size_t after = 0;
    put(v.date, sizeof v.date, date_on(s, date_at, &after));
    put(v.time, sizeof v.time, time_on(s, time_at, after));
}

void mail_values(TitleValues& v) {
    const char* l1 = content_lines[0];
    const char* l2 = l1 ? content_lines[1] : nullptr;
    const char* L = l1;
    int li = 0;
    if (l1 && l1[0] == '-') {
        L = l2;
        li = 1;
    }
    if (!L) return;
    const char* H = content_lines[li + 1];
    std::string name_field;
    if (line_length(L) > 70) {
        put(v.id, sizeof v.id, trim_blanks(field(L, 24, 34)));
        name_field = field(L, 6, 18);
        put_date_time(v, L, 60, 69);
    } else {
        name_field = field(L, 4, 18);
        put_date_time(v, L, 40, 49);
    }
    // The subject after "題名：" at index 4, or wherever the label is on
    // the line; a line without it from index 12.
    const char* label = "題名："_sj;
    const std::string h = field(H, 0);
    std::size_t from = 12;
    if (at(H, 4, label)) {
        from = 10;
    } else {
        for (std::size_t i : char_starts(h))
            if (h.compare(i, 6, label) == 0) {
                from = i + 6;
                break;
            }
    }
    put(v.subject, sizeof v.subject, field(H, from));
    static const char* const kGates[] = {"INET GATE ", "WIDE GATE ", "ＮＥＴ連携"_sj};
    bool gateway = false;
    for (const char* g : kGates) gateway = gateway || at(L, 4, g) || at(L, 6, g);
    if (gateway) {
        const char* F = nullptr;
        bool present = true;
        for (int k = 0; k <= li + 4 && present; ++k) present = content_lines[k] != nullptr;
        if (present) F = content_lines[li + 4];
        const std::string f = field(F, 6);
        const std::size_t lt = f.find(" <");
        const std::size_t lp = f.find(" (");
        if (lt != std::string::npos) {
            put(v.poster, sizeof v.poster, cut(f.substr(0, lt), 40));
            const std::size_t gt = f.find('>', lt + 2);
            put(v.id, sizeof v.id, cut(f.substr(lt + 2, gt == std::string::npos ? std::string::npos : gt - lt - 2), 45));
        } else if (lp != std::string::npos) {
            put(v.id, sizeof v.id, cut(f.substr(0, lp), 45));
            const std::size_t rp = f.find(')', lp + 2);
            put(v.poster, sizeof v.poster, f.substr(lp + 2, rp == std::string::npos ? std::string::npos : rp - lp - 2));
        } else {
            put(v.poster, sizeof v.poster, cut(f, 40));
            put(v.id, sizeof v.id, cut(f, 45));
        }
        return;
    }
    put(v.poster, sizeof v.poster, trim_right(name_field));
    if (line_length(L) > 25 && L[25] == '>') put(v.id, sizeof v.id, field(L, 22, 12));
}

void forum_values(TitleValues& v, TitleRecord* rec, bool long_header) {
    const char* l1 = content_lines[0];
    const char* l2 = l1 ? content_lines[1] : nullptr;
    // The name field begins with a word; the subject follows it. A layout
    // with the date and time on this line has the subject after them.
    const std::string h = field(l1, 0);
    const std::size_t name_at = long_header ? 22 : 20, name_len = long_header ? 18 : 17;
    const std::size_t fixed = long_header ? 39 : 38, floor = word_end(h, name_at);
    std::size_t subject_at = text_start(h, fixed, floor), name_end = subject_at;
    std::string date1, time1;
    if (subject_at != fixed && floor < h.size()) {
        const std::string tail = h.substr(floor);
        std::size_t after = 0, end = 0;
        date1 = date_on(tail, std::string::npos, &after);
        if (!date1.empty()) time1 = time_on(tail, std::string::npos, after, &end);
        if (!time1.empty()) {
            name_end = floor + tail.rfind(date1, after);
            subject_at = floor + end;
            while (subject_at < h.size() && blank_char(h, subject_at)) subject_at += h[subject_at] == ' ' ? 1 : 2;
        } else {
            date1.clear();
        }
    }
    put(v.subject, sizeof v.subject, field(l1, subject_at));
    // The name: its field's bytes before the subject (or the date), whole
    // characters only.
    const std::string name = name_end > name_at ? field(l1, name_at, static_cast<int>(name_end - name_at)) : "";
    put(v.poster, sizeof v.poster, trim_right(cut(name, name_len)));
    if (l2) {
        const std::string s = field(l2, 0);
        const std::size_t p = s.find('(');
        if (p != std::string::npos && p + 2 < s.size() + 1) {
            std::string two = s.substr(p + 1, 2);
            if (!two.empty()) {
                std::string num = two;
                if (two[0] == ' ') {
                    two[0] = '0';
                    num = num.substr(1);
                }
                put(v.room_text, sizeof v.room_text, two);
                put(v.room_number, sizeof v.room_number, num);
            }
        }
        put_date_time(v, l2, 7, 16);
    }
    if (!v.date[0] && !date1.empty()) {
        put(v.date, sizeof v.date, date1);
        put(v.time, sizeof v.time, time1);
    }
    if (TitleInfo* g = title_info(rec->group)) {
        std::string word;
        for (std::size_t i = 2; g->text[i] && static_cast<uint8_t>(g->text[i]) > 0x20 && word.size() < 8; ++i)
            word += g->text[i];
        put(v.area_word, sizeof v.area_word, word);
    }
}

void separator_values(TitleValues& v, TitleRecord* rec) {
    if (TitleInfo* g = title_info(rec->group)) {
        put(v.area_word, sizeof v.area_word, id_text(g->id));
        set_room(v, g);
    }
    TitleRecord* prev = rec->prev;
    TitleRecord* next = rec->next;
    if (prev && prev->kind == title_kind::forum_message) {
        const bool lh = (prev->flags & title_flag::long_header) != 0;
        const uint32_t n = title_info(prev)->msg_no + 1;
        put(v.number_text, sizeof v.number_text, std::to_string(n));
        put(v.padded_number, sizeof v.padded_number, padded(n, lh));
    }
    if (next && next->kind != title_kind::end_of_data) {
        const bool lh = (next->flags & title_flag::long_header) != 0;
        const uint32_t m = title_info(next)->msg_no;
        const uint32_t n = m > 0 ? m - 1 : 0;
        put(v.id, sizeof v.id, std::to_string(n));
        put(v.second_id, sizeof v.second_id, padded(n, lh));
    }
}

}  // namespace

void set_title_values(TitleRecord* rec) {
    TitleValues& v = title_values;
    v = TitleValues{};
    current_group_text[0] = 0;
    TitleInfo* info = title_info(rec);
    if (!info) return;
    const bool lh = (rec->flags & title_flag::long_header) != 0;
    put(v.title_text, sizeof v.title_text, info->text);
    put(v.id, sizeof v.id, id_text(info->id));
    const uint32_t msg = info->msg_no, ref = info->ref_no;
    put(v.number_text, sizeof v.number_text, std::to_string(msg));
    put(v.padded_number, sizeof v.padded_number, padded(msg, lh));
    put(v.reference_text, sizeof v.reference_text, std::to_string(ref));
    const char* l1 = content_lines[0];
    switch (rec->kind) {
        case title_kind::hp_message:
        case title_kind::hp_header: {
            if (TitleInfo* g = title_info(rec->group)) {
                const char c = g->text[9];
                if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                    put(v.second_id, sizeof v.second_id, std::string(g->text + 9, strnlen(g->text + 9, 8)));
            }
            // The subject follows the ID at index 23.
            const std::string h = field(l1, 0);
            put(v.subject, sizeof v.subject, field(l1, text_start(h, 37, word_end(h, 23))));
            put_date_time(v, l1, 6, 15);
            break;
        }
        case title_kind::mail: mail_values(v); break;
        case title_kind::forum_message: forum_values(v, rec, lh); break;
        case title_kind::board_entry:
        case title_kind::forum_board_entry: put(v.subject, sizeof v.subject, field(l1, 30)); break;
        case title_kind::separator: separator_values(v, rec); break;
        default:
            if (TitleInfo* g = title_info(rec->group)) {
                put(v.area_word, sizeof v.area_word, id_text(g->id));
                set_room(v, g);
            }
            break;
    }
    if (TitleInfo* g = title_info(rec->group)) {
        put(v.group_short_id, sizeof v.group_short_id, group_short_id(g->id));
        put(v.room_code, sizeof v.room_code, room_code(rec->group->kind, g->room));
    }
    title_map(rec);
}

// ------------------------------------------------------------ capture variables

namespace {

bool script_loaded() { return script_work != nullptr; }

int var_index(char v) {
    if (v >= '1' && v <= '9') return script_work->capture_map[v - '0'];
    if (v >= 'A' && v <= 'J') return script_work->capture_map[v - 'A' + 10];
    if (v == '0') return 0;
    return -1;
}

}  // namespace

const char* capture_variable(char v, int* width) {
    if (!script_loaded()) return nullptr;
    if (v >= 'a' && v <= 'z') {
        if (width) *width = script_work->script_num_vars[v - 'a'];
        return script_work->script_text_vars[v - 'a'];
    }
    const int i = var_index(v);
    if (i < 0 || i >= kCaptureCount) return nullptr;
    if (width) *width = script_work->capture_widths[i];
    return script_work->captures[i];
}

// Access for the script extraction (kept apart from the pattern engine's
// header, which names the same constants).
char* capture_slot(int n, int16_t** width) {
    if (!script_loaded() || n < 0 || n >= kCaptureCount) return nullptr;
    if (width) *width = &script_work->capture_widths[n];
    return script_work->captures[n];
}
void capture_map_reset() {
    if (!script_loaded()) return;
    for (int i = 0; i < kCaptureCount; ++i) script_work->capture_map[i] = static_cast<int16_t>(i);
}
void capture_map_set(int n, int var) {
    if (script_loaded() && n > 0 && n < kCaptureCount) script_work->capture_map[n] = static_cast<int16_t>(var);
}
bool script_record_at(int i, uint16_t* kind, const char** cond, const char** pattern) {
    if (!script_loaded() || !script_records || i < 0 || i >= kScriptRecordRoom) return false;
    const ScriptRecord& r = script_records[i];
    if (r.t1 == 0) return false;
    *kind = r.t1;
    *cond = r.cond;
    *pattern = r.pattern;
    return true;
}

namespace {

// The script alias lookup of '~': the value of the first alias whose name is
// a prefix of text, else text.
std::string script_alias(const char* text) {
    const ScriptAliases& a = script_work->script_aliases;
    for (int i = 0; i < kAliasMax && a.names[i][0]; ++i) {
        const std::size_t n = std::strlen(a.names[i]);
        if (std::strncmp(text, a.names[i], n) == 0) return a.values[i];
    }
    return text;
}

// ------------------------------------------------------------ value safety

bool shell_special(uint8_t c) {
    return c < 0x20 || c == 0x7F || std::strchr("|&;<>()$`\\\"'*?[]#~!{}", c) != nullptr;
}

}  // namespace

std::string command_safe(const std::string& value) {
    std::string s = value;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (sjis_pair_at(s.c_str(), static_cast<int>(i))) {
            // The shell reads bytes: a trail byte that is a metacharacter acts
            // as one, so the whole character goes.
            if (shell_special(static_cast<uint8_t>(s[i + 1]))) s[i] = s[i + 1] = ' ';
            ++i;
            continue;
        }
        if (shell_special(static_cast<uint8_t>(s[i]))) s[i] = ' ';
    }
    return s;
}

std::string file_name_safe(const std::string& value) {
    std::string s;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (sjis_pair_at(value.c_str(), static_cast<int>(i))) {
            s += value[i];
            s += value[i + 1];
            ++i;
            continue;
        }
        // A lead byte without its second byte goes too: once the bytes
        // around it are gone it could pair with what follows, and the byte
        // after that pair (a separator that was its second byte) would
        // stand alone.
        if (value[i] == '/' || value[i] == '\\' || sjis_is_lead(static_cast<uint8_t>(value[i]))) continue;
        s += value[i];
    }
    if (s == "." || s == "..") s.assign(s.size(), '_');
    return s;
}

// ------------------------------------------------------------ the expander

namespace {

enum PieceKind : uint8_t {
    kLiteral,   // bytes as they stand
    kWindow,    // a..b of the next value
    kMacro,     // '$' c
    kAddress,   // '$g' line a (0: "From:")
    kPath,      // '&i' / '&f'
    kVariable,  // prefix c, variable a
    kVarReply,  // prefix c, 'r'/'R' in b, variable a
};

bool is_prefix(char c) { return c == '#' || c == '&' || c == '@' || c == '%' || c == '~'; }
bool names_variable(char v) {
    return (v >= '0' && v <= '9') || (v >= 'A' && v <= 'J') || (v >= 'a' && v <= 'z');
}

}  // namespace

void Template::parse(const char* text) {
    pieces_.clear();
    const bool script = script_loaded();
    auto literal = [this](const char* bytes, std::size_t n) {
        if (pieces_.empty() || pieces_.back().kind != kLiteral) pieces_.push_back({kLiteral, 0, 0, 0, {}});
        pieces_.back().literal.append(bytes, n);
    };
    auto piece = [this](uint8_t kind, char c, uint8_t a = 0, uint8_t b = 0) { pieces_.push_back({kind, c, a, b, {}}); };
    const char* p = text ? text : "";
    while (*p) {
        if (sjis_pair_at(p, 0)) {
            literal(p, 2);
            p += 2;
            continue;
        }
        const char c = *p;
        if (c == '$' && p[1] == '(') {
            p += 2;
            auto digits = [&p]() {
                int v = -1;
                for (int k = 0; k < 2 && *p >= '0' && *p <= '9'; ++k) v = (v < 0 ? 0 : v * 10) + (*p++ - '0');
                return v;
            };
            const int a = digits();
            int b = -1;
            bool second = false;
            if (*p == ',') {
                ++p;
                second = true;
                b = digits();
            }
            const bool closed = *p == ')';
            if (closed) ++p;
            if (closed && a >= 1 && a <= 80) {
                if (!second) piece(kWindow, 0, 0, static_cast<uint8_t>(a));
                else if (b >= 0 && b > a - 1) piece(kWindow, 0, static_cast<uint8_t>(a - 1), static_cast<uint8_t>(b));
            }
            continue;
        }
        if (c == '$') {
            const char m = p[1];
            if (!m) break;
            p += 2;
            if (m == 'e') {
                if (*p) p += sjis_pair_at(p, 0) ? 2 : 1;
            } else if (m == 'g') {
                int line = 0;
                if (*p >= '1' && *p <= '9') line = *p - '0';
                if (*p) ++p;
                piece(kAddress, 'g', static_cast<uint8_t>(line));
            } else if ((m >= 'A' && m <= 'Z') || (m >= 'a' && m <= 'z')) {
                piece(kMacro, m);
            } else if (sjis_pair_at(p - 1, 0)) {
                literal(p - 1, 2);
                ++p;
            } else {
                literal(&m, 1);
            }
            continue;
        }
        if (c == '&' && (p[1] == 'i' || p[1] == 'f')) {
            piece(kPath, p[1]);
            p += 2;
            continue;
        }
        if (c == '\\' && p[1] == 'n') {
            literal("\n", 1);
            p += 2;
            continue;
        }
        if (c == '^') {
            const char n = p[1];
            if (n >= '@' && n <= '_') {
                const char ctl = n == '^' ? '^' : static_cast<char>(n - 0x40);
                literal(&ctl, 1);
                p += 2;
            } else if (n) {
                literal(p, sjis_pair_at(p, 1) ? 3 : 2);
                p += sjis_pair_at(p, 1) ? 3 : 2;
            } else {
                literal(p, 1);
                ++p;
            }
            continue;
        }
        if (c == '%' && (p[1] == 'a' || p[1] == 'u')) {
            p += 2;
            continue;
        }
        if (is_prefix(c)) {
            const char n = p[1];
            if (n == c) {
                literal(p, 1);
                p += 2;
            } else if (!n) {
                if (script) literal(p, 1);
                ++p;
            } else if (!script) {
                // The prefix means nothing without a script: the next
                // character stands for itself.
                ++p;
            } else if ((n == 'r' || n == 'R') && p[2] && names_variable(p[2])) {
                piece(kVarReply, c, static_cast<uint8_t>(p[2]), static_cast<uint8_t>(n));
                p += 3;
            } else if (names_variable(n)) {
                piece(kVariable, c, static_cast<uint8_t>(n));
                p += 2;
            } else {
                literal(p, 1);
                ++p;
            }
            continue;
        }
        literal(p, 1);
        ++p;
    }
}

namespace {

// One rendering in progress.
struct Renderer {
    char* out;
    TemplateUse use;
    int len = 0;
    bool full = false;
    bool reply_seen = false;
    bool window_set = false;  // a "$(" form came since the last value
    std::size_t reply_rest = 0;
    bool from_value[kTemplateMax + 1] = {};

    // bytes holds exactly n bytes (a macro letter may be a single char): a
    // lead byte at its end is never paired with what lies beyond.
    void append(const char* bytes, int n, bool value) {
        for (int i = 0; i < n && !full;) {
            const int step = i + 1 < n && sjis_pair_at(bytes, i) ? 2 : 1;
            if (len + step > kTemplateMax) {
                full = true;
                break;
            }
            for (int k = 0; k < step; ++k) {
                from_value[len] = value;
                out[len++] = bytes[i + k];
            }
            i += step;
        }
        out[len] = 0;
    }

    void value(const std::string& raw) {
        std::string v = raw;
        if (use == TemplateUse::command) v = command_safe(v);
        else if (use == TemplateUse::file_name) v = file_name_safe(v);
        char buf[kTemplateMax + 1];
        const std::string cut_v = v.size() > kTemplateMax ? v.substr(0, kTemplateMax) : v;
        const int n = copy_window(buf, cut_v.c_str());
        append(buf, n, true);
        window_set = false;
    }

    // A ".." (or ".") path element made with bytes of a value is not a
    // path element any more.
    void guard_dots() {
        int start = 0;
        for (int i = 0; i <= len; ++i) {
            const bool sep = i == len || ((out[i] == '/' || out[i] == '\\') && !(i > 0 && sjis_pair_at(out, i - 1)));
            if (!sep) continue;
            const int n = i - start;
            if ((n == 1 || n == 2) && out[start] == '.' && out[i - 1] == '.') {
                bool any = false;
                for (int k = start; k < i; ++k) any = any || from_value[k];
                if (any)
                    for (int k = start; k < i; ++k) out[k] = '_';
            }
            start = i + 1;
        }
    }
};

// The log's own name as given (the display name is cut and upper-cased: a
// command given it would not find the file).
std::string log_path() { return log_files.current_log; }
std::string log_name() { return dos_base_name(log_files.current_log); }
std::string log_stem() {
    std::string s = log_name();
    const std::size_t dot = s.find('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

std::string address_line(int line) {
    const char* prefix = line >= 1 && line <= 9 && settings.inet_to[line] ? settings.inet_to[line] : "From:";
    const std::size_t n = std::strlen(prefix);
    for (int i = 0; i < kContentLineLimit && content_lines[i]; ++i) {
        if (std::strncmp(content_lines[i], prefix, n) != 0) continue;
        std::size_t k = n;
        while (content_lines[i][k] == ' ') ++k;
        return address_form(cut(field(content_lines[i], k), 80).c_str());
    }
    return address_form(title_values.id);
}

std::string path_of(const NamePair* table, const char* key) {
    if (!key[0]) return {};
    for (int i = 0; i < kNameTableMax; ++i)
        if (table[i].name[0] && std::strcmp(table[i].name, key) == 0) return table[i].value;
    return {};
}

// The letters of the macro table; any other letter after '$' stands for
// itself.
bool known_macro(char m) {
    return m && std::strchr("ABCDEFGHIJKLMNOPRSTUVWXYZabcdfhijklmnprstvwxyz", m) != nullptr;
}

std::string macro_text(Renderer& r, char m);

bool macro_value(Renderer& r, char m, std::string* out) {
    *out = macro_text(r, m);
    return known_macro(m);
}

std::string macro_text(Renderer& r, char m) {
    const TitleValues& v = title_values;
    const DateValues& d = date_values;
    switch (m) {
        case 'A': return v.group_short_id;
        case 'B': return v.room_code;
        case 'C': return v.padded_number;
        case 'D': return d.day;
        case 'E': return alias_of(v.second_id, false);
        case 'F': return v.area_word;
        case 'G':
        case 'f': return log_path();
        case 'H': return d.hour;
        case 'I': return v.second_id;
        case 'J': return d.hour12;
        case 'K': {
            r.reply_seen = true;
            const int level = reply_level(v.subject, &r.reply_rest);
            return std::to_string(level + 1);
        }
        case 'L': return post_values.counter3;
        case 'M': return d.minute;
        case 'N': return v.room_text;
        case 'O': return current_group_text[0] ? current_group_text : v.title_text;
        case 't': return v.title_text;
        case 'P': return d.ampm;
        case 'R':
        case 'r':
            r.reply_seen = true;
            reply_level(v.subject, &r.reply_rest);
            return reply_mark(v.subject, m == 'R' ? "^" : "*", ":");
        case 'S': return d.second;
        case 'T': return d.month;
        case 'U':
        case 'Z':
        case 'z': return {};
        case 'V': return d.weekday_jp;
        case 'W': return d.weekday_name;
        case 'X': return log_name();
        case 'Y': return d.year2;
        case 'a': return d.month_char;
        case 'b': return alias_of(v.area_word, true);
        case 'c': return v.number_text;
        case 'd': return v.date;
        case 'h': return with_honorific(v.poster);
        case 'i': return address_form(v.id);
        case 'j': return v.time;
        case 'k': return post_values.message_numbers;
        case 'l': return post_values.counter;
        case 'm':
            r.reply_seen = true;
            reply_level(v.subject, &r.reply_rest);
            return v.subject + r.reply_rest;
        case 'n': return v.room_number;
        case 'p': return v.reference_text;
        case 's': return r.reply_seen ? std::string(v.subject + r.reply_rest) : std::string(v.subject);
        case 'v': return d.month_abbr;
        case 'w': return d.weekday_abbr;
        case 'x': return log_stem();
        case 'y': return d.year4;
        default: return {};
    }
}

}  // namespace

int Template::render(char* out, TemplateUse use) const {
    refresh_date_values();
    set_copy_window(0, 80);
    Renderer r{out, use};
    out[0] = 0;
    for (const Piece& p : pieces_) {
        if (r.full) break;
        switch (p.kind) {
            case kLiteral: r.append(p.literal.data(), static_cast<int>(p.literal.size()), false); break;
            case kWindow:
                set_copy_window(p.a, p.b);
                r.window_set = true;
                break;
            case kMacro: {
                std::string v;
                // The message-number list is not cut to the 80 bytes of a
                // value: every title it names was taken for this reply.
                if (p.c == 'k' && !r.window_set) set_copy_window(0, kTemplateMax);
                if (macro_value(r, p.c, &v)) r.value(v);
                else r.append(&p.c, 1, false);
                break;
            }
            case kAddress: r.value(address_line(p.a)); break;
            case kPath:
                r.value(p.c == 'i' ? path_of(settings.hp_path_table, title_values.second_id)
                                   : path_of(settings.patio_path_table, title_values.area_word));
                break;
            case kVariable: {
                int width = 0;
                const char* t = capture_variable(static_cast<char>(p.a), &width);
                std::string v = t ? t : "";
                if (p.c == '&') {
                    while (static_cast<int>(v.size()) < width && v.size() < 80) v += ' ';
                } else if (p.c == '@') {
                    std::size_t k = 0;
                    while (k < v.size() && (v[k] == ' ' || v[k] == '0')) ++k;
                    v = v.substr(k);
                } else if (p.c == '~') {
                    v = script_alias(v.c_str());
                }
                r.value(v);
                break;
            }
            case kVarReply: {
                const char* t = capture_variable(static_cast<char>(p.a), nullptr);
                r.value(reply_mark(t ? t : "", p.b == 'r' ? "*" : "^", ":"));
                break;
            }
        }
    }
    if (use == TemplateUse::file_name) r.guard_dots();
    set_copy_window(0, 80);
    return r.len;
}

std::string Template::render(TemplateUse use) const {
    char buf[kTemplateMax + 1];
    const int n = render(buf, use);
    return std::string(buf, n);
}

int expand_template(const char* tmpl, char* out, TemplateUse use) {
    return Template(tmpl).render(out, use);
}

bool template_has_macro(const char* text, char c) {
    for (int i = 0; text && text[i]; ++i) {
        if (sjis_pair_at(text, i)) {
            ++i;
            continue;
        }
        if (text[i] == '$' && text[i + 1] == c) return true;
        if (text[i] == '$' && text[i + 1]) ++i;  // "$$" is one macro
    }
    return false;
}

}  // namespace rova
