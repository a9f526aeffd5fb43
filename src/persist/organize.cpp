// Log organization: name templates, category files and the two runs.
#include "persist/organize.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "config/settings.h"
#include "output/export.h"
#include "output/templates.h"
#include "persist/persist_texts.h"
#include "persist/read_state.h"
#include "persist/title_cache.h"
#include "persist/unread_memory.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/content.h"
#include "reader/dirs.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/list_actions.h"
#include "screen/screen_state.h"
#include "store/title_store.h"

namespace rova {

OrganizeValues organize_values;

namespace {

constexpr const char* kDoneMajor = "ﾛｸﾞ整理(大分類)済です。"_sj;
constexpr const char* kDoneDetailed = "ﾛｸﾞ整理(詳細分類)済です。"_sj;
constexpr const char* kSelected = "選択"_sj;
constexpr const char* kAskMajor = "ﾛｸﾞ整理(大分類)を行いますか"_sj;
constexpr const char* kAskDetailed = "ﾛｸﾞ整理(詳細分類)を行いますか"_sj;
constexpr const char* kBusyMajor = "ﾛｸﾞ整理(大分類)処理中"_sj;
constexpr const char* kBusyDetailed = "ﾛｸﾞ整理(詳細分類)処理中"_sj;
constexpr const char* kAskReplacement = "出力失敗.切り換え先ﾌｧｲﾙ名 = "_sj;
constexpr const char* kBatchHeading = "%sﾌｧｲﾙの%s分類ﾛｸﾞ整理中です(ESCｷｰで中断)。<%c:%s>"_sj;
constexpr const char* kWordDetailed = "詳細"_sj;
constexpr const char* kWordMajor = "大"_sj;

constexpr const char* kMsgLogTooLong = "%sﾌｧｲﾙはﾀｲﾄﾙが多すぎて途中までしか整理できません。"
    "ﾛｸﾞﾌｧｲﾙは残します。"_sj;

constexpr int kReplacementCap = 51;  // the replacement prompt: 50 bytes
constexpr int kDetailedBase = 256;   // slots 256..511 are the detailed table

// The state of one organization run, and what outlives it.
struct Organizer {
    bool batch = false;
    bool failed_write = false;  // a title with a class was not written (batch result)

    // The current category file.
    std::string name;           // as the template made it (a leading '>' kept)
    std::string key;            // its full path: the unread memory key
    OutputFile out;
    TextEncoding encoding = TextEncoding::sjis;  // of its text
    int32_t unread_position = 0;
    bool all_read = true;
    int chosen_slot = -1;       // the template slot of the current title

    // A template name that could not be opened and the name the user gave
    // for it: while set, titles whose template makes that name go there.
    std::string failed_name;
    std::string replacement;

    // ">" names already replaced in this run: later titles are appended,
    // so that a run never replaces what it wrote itself. A replacement that
    // failed leaves the old file whole, and the name is not replaced again
    // in the run (with the titles that came later alone) nor appended to:
    // its titles are not written.
    std::set<std::string> replaced;
    std::set<std::string> replace_failed;
    bool replacing_now = false;  // the open file replaces its old one

    // 0 not organized, 1 major, 2 detailed; for the log named by mark_owner.
    int organized_mark = 0;
    std::string mark_owner;
};

Organizer g;

// ------------------------------------------------------------ small helpers

bool tracking_unread() { return settings.read_tracking_mode == 1 || settings.read_tracking_mode == 2; }

void copy_id(char* dst, const char* id8) {
    std::size_t n = 0;
    while (n < 8 && id8[n]) ++n;
    std::memcpy(dst, id8, n);
    dst[n] = 0;
}

void put_text(char* dst, std::size_t cap, const std::string& s) {
    const std::size_t n = sjis_copy_cut(dst, s.c_str(), cap - 1);
    dst[n] = 0;
}


// ESC waiting at the keyboard stops the run; other keys are dropped.
bool escape_pressed() {
    if (!con_key_ready()) return false;
    return con_read_byte() == 0x1B;
}

const ClassName* slot_at(int index) {
    if (index < 0 || index >= 2 * kDetailedBase) return nullptr;
    return index < kDetailedBase ? &settings.major_class_names[static_cast<std::size_t>(index)]
                                 : &settings.detail_class_names[static_cast<std::size_t>(index - kDetailedBase)];
}

bool slot_present(int index) {
    const ClassName* c = slot_at(index);
    return c && c->defined;
}

const char* slot_template(int index) {
    const ClassName* c = slot_at(index);
    return c && c->text ? c->text : "";
}

std::string without_replace_mark(const std::string& name) { return !name.empty() && name[0] == '>' ? name.substr(1) : name; }

// The log's own name (not the display name, which is cut to 12 bytes), as
// Shift-JIS text like the rest of a category name: a UTF-8 name converted.
std::string log_stem() {
    std::string s = name_for_screen(dos_base_name(log_files.current_log));
    const std::size_t dot = s.find('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

// ------------------------------------------------------------ name expansion

// The "ﾌｧｲﾙ" table: the NAME of the line whose ID is value, else the
// "@@@@" default, else value itself. *from_log tells that the result is the
// log's own text (which must be made safe), not the user's.
std::string alias_name(const std::string& value, bool* from_log) {
    *from_log = false;
    if (value.empty()) return {};
    for (const NamePair& p : settings.class_file_table)
        if (p.name[0] && value == p.name) return p.value;
    if (settings.class_file_default[0]) return settings.class_file_default;
    *from_log = true;
    return value;
}

bool dropped_byte(uint8_t c) { return c <= 0x20 || c == 0x7F; }
bool is_separator(char c) { return c == '\\' || c == '/'; }

// One expansion in progress: the name, and which of its bytes came from a
// value (for the "." / ".." rule).
struct NameBuilder {
    std::string out;
    std::vector<bool> from_value;
    bool full = false;
    bool value_seen = false;  // a macro came before anything was written

    // bytes holds exactly n bytes (often a single char on the stack): a
    // lead byte at its end is never paired with what lies beyond.
    void add(const char* bytes, std::size_t n, bool value) {
        for (std::size_t i = 0; i < n && !full;) {
            const std::size_t step = i + 1 < n && sjis_pair_at(bytes, static_cast<int>(i)) ? 2 : 1;
            if (out.size() + step > static_cast<std::size_t>(kCategoryNameMax)) {
                full = true;
                break;
            }
            // A separator right at the start, after macros that gave
            // nothing, would make the name a path from the root.
            if (!value && step == 1 && out.empty() && value_seen && is_separator(bytes[i])) {
                ++i;
                continue;
            }
            for (std::size_t k = 0; k < step; ++k) {
                out += bytes[i + k];
                from_value.push_back(value);
            }
            i += step;
        }
    }

    // A value through the copy window; log text loses its separators.
    void value(const std::string& raw, bool from_log) {
        if (out.empty()) value_seen = true;
        const std::string v = from_log ? file_name_safe(raw) : raw;
        char buf[kTemplateMax + 1];
        const std::string cut = v.size() > kTemplateMax ? v.substr(0, kTemplateMax) : v;
        const int n = copy_window(buf, cut.c_str());
        add(buf, static_cast<std::size_t>(n), true);
    }

    void looked_up(const std::string& raw) {
        bool from_log = false;
        const std::string v = alias_name(raw, &from_log);
        value(v, from_log);
    }

    // "." and ".." elements made with bytes of a value are no elements.
    void guard_dots() {
        std::size_t start = 0;
        for (std::size_t i = 0; i <= out.size(); ++i) {
            const bool sep = i == out.size() ||
                             (is_separator(out[i]) && !(i > 0 && sjis_pair_at(out.c_str(), static_cast<int>(i - 1))));
            if (!sep) continue;
            const std::size_t n = i - start;
            if ((n == 1 || n == 2) && out[start] == '.' && out[i - 1] == '.') {
                bool any = false;
                for (std::size_t k = start; k < i; ++k) any = any || from_value[k];
                if (any)
                    for (std::size_t k = start; k < i; ++k) out[k] = '_';
            }
            start = i + 1;
        }
    }
};

// The one-character month and room forms.
std::string room_char(const char* room2) {
    if (std::strlen(room2) < 2) return {};
    const char tens = room2[0], units = room2[1];
    if (units < '0' || units > '9') return {};
    if (tens == '0') return std::string(1, units);
    if (tens == '1') return std::string(1, static_cast<char>('A' + (units - '0')));
    return std::string(1, static_cast<char>('K' + (units - '0')));
}

// The title ID as $N shows it: up to its '@', '.' as '_'.
std::string title_id_word(const char* id) {
    std::string s = id;
    const std::size_t at = s.find('@');
    if (at != std::string::npos) s.resize(at);
    for (char& c : s)
        if (c == '.') c = '_';
    return s;
}

bool captures_on() { return capture_variable('0', nullptr) != nullptr; }

// Capture variable v as prefix p shows it: '#' as it is, '@' without
// leading blanks and zeros, '%' with leading blanks as '0', '~' through the
// script's aliases. false when v names no variable.
bool capture_text(char p, char v, std::string* out) {
    int width = 0;
    const char* t = capture_variable(v, &width);
    if (!t) return false;
    std::string s = t;
    if (p == '@') {
        std::size_t k = 0;
        while (k < s.size() && (s[k] == ' ' || s[k] == '0')) ++k;
        s = s.substr(k);
    } else if (p == '%') {
        for (std::size_t k = 0; k < s.size() && s[k] == ' '; ++k) s[k] = '0';
    } else if (p == '~') {
        // The template renderer takes the time anew; the run keeps its own.
        const DateValues run_time = date_values;
        const char form[3] = {'~', v, 0};
        s = Template(form).render();
        date_values = run_time;
    }
    *out = s;
    return true;
}

// The value of macro m; false for a letter that is no macro.
bool macro(NameBuilder& b, char m) {
    const OrganizeValues& v = organize_values;
    const DateValues& d = date_values;
    switch (m) {
        case 'A': b.value(v.group_short_id, true); return true;
        case 'B': b.value(v.room_code, false); return true;
        case 'C': b.looked_up(std::string(v.number_text).substr(0, 2)); return true;
        case 'D': b.value(d.day, false); return true;
        case 'F':
        case 'f': b.looked_up(v.forum_id); return true;
        case 'H': b.value(d.hour, false); return true;
        case 'I': b.looked_up(v.last_header_id); return true;
        case 'J': b.value(d.hour12, false); return true;
        case 'L': b.value(v.room_decimal, false); return true;
        case 'M':
        case 'm':
        case 'l': b.value(v.room2, false); return true;
        case 'N': b.looked_up(title_id_word(v.title_id)); return true;
        case 'O':
        case 'o':
        case 't': b.value("", false); return true;
        case 'P': b.value(d.ampm, false); return true;
        case 'S': b.value(d.second, false); return true;
        case 'T': b.value(d.month, false); return true;
        case 'V': b.value(d.weekday_jp, false); return true;
        case 'W': b.value(d.weekday_name, false); return true;
        case 'Y': b.value(d.year2, false); return true;
        case 'a': b.value(d.month_char, false); return true;
        case 'b': b.value(room_char(v.room2), false); return true;
        case 'h': b.looked_up(v.hp_room_id); return true;
        case 'i': b.looked_up(v.other_area_id); return true;
        case 'p': b.value(d.minute, false); return true;
        case 'v': b.value(d.month_abbr, false); return true;
        case 'w': b.value(d.weekday_abbr, false); return true;
        case 'x': b.looked_up(log_stem()); return true;
        case 'y': b.value(d.year4, false); return true;
        default: return false;
    }
}

bool is_prefix(char c) { return c == '#' || c == '@' || c == '%' || c == '~'; }

}  // namespace

int expand_category_name(const char* tmpl, char* out) {
    NameBuilder b;
    set_copy_window(0, 80);
    const bool captures = captures_on();
    const char* p = tmpl ? tmpl : "";
    while (*p && !b.full) {
        if (sjis_pair_at(p, 0)) {
            b.add(p, 2, false);
            p += 2;
            continue;
        }
        const char c = *p;
        if (c == '$' && p[1] == '(') {
            // "$(d)" or "$(s,d)" with single digits 1 to 9; anything else
            // sets nothing and its bytes up to the first misfit are dropped.
            const char* q = p + 2;
            auto digit = [](char x) { return x >= '1' && x <= '9'; };
            if (!digit(*q)) {
                p = *q ? q + (sjis_pair_at(q, 0) ? 2 : 1) : q;
                continue;
            }
            const int first = *q++ - '0';
            if (*q == ')') {
                set_copy_window(0, first);
                p = q + 1;
                continue;
            }
            if (*q != ',') {
                p = *q ? q + (sjis_pair_at(q, 0) ? 2 : 1) : q;
                continue;
            }
            ++q;
            if (!digit(*q)) {
                p = *q ? q + (sjis_pair_at(q, 0) ? 2 : 1) : q;
                continue;
            }
            const int count = *q++ - '0';
            if (*q != ')') {
                p = *q ? q + (sjis_pair_at(q, 0) ? 2 : 1) : q;
                continue;
            }
            set_copy_window(first - 1, first - 1 + count);
            p = q + 1;
            continue;
        }
        if (c == '$') {
            const char m = p[1];
            if (!m) break;
            if (sjis_pair_at(p, 1)) {
                b.add(p + 1, 2, false);
                p += 3;
                continue;
            }
            if (!macro(b, m) && !dropped_byte(static_cast<uint8_t>(m))) b.add(&m, 1, false);
            p += 2;
            continue;
        }
        if (is_prefix(c)) {
            const char n = p[1];
            if (!n) {
                ++p;
                continue;
            }
            if (n == c) {
                b.add(&c, 1, false);
                p += 2;
                continue;
            }
            std::string var;
            if (captures && capture_text(c, n, &var)) {
                b.value(var, true);
                p += 2;
                continue;
            }
            if (captures) b.add(&c, 1, false);
            // The character after the prefix stands for itself.
            ++p;
            if (sjis_pair_at(p, 0)) {
                b.add(p, 2, false);
                p += 2;
            } else {
                if (!dropped_byte(static_cast<uint8_t>(*p))) b.add(p, 1, false);
                ++p;
            }
            continue;
        }
        if (!dropped_byte(static_cast<uint8_t>(c))) b.add(&c, 1, false);
        ++p;
    }
    set_copy_window(0, 80);
    b.guard_dots();
    std::memcpy(out, b.out.data(), b.out.size());
    out[b.out.size()] = 0;
    return static_cast<int>(b.out.size());
}

namespace {

// ------------------------------------------------------------ header and title values

// The values an area header gives to the titles after it.
void take_header_values(TitleRecord* rec) {
    if (!rec || !title_kind_is_header(rec->kind)) return;
    TitleInfo* i = title_info(rec);
    if (!i) return;
    OrganizeValues& v = organize_values;
    const unsigned k = rec->kind;
    if (k == title_kind::hp_header) copy_id(v.hp_room_id, i->id);
    if (k == title_kind::mail_header || k == title_kind::billing_header || k == title_kind::opening_message ||
        k >= 200)
        copy_id(v.other_area_id, i->id);
    std::snprintf(v.room2, sizeof v.room2, "%02d", static_cast<int>(i->room));
    std::snprintf(v.room_decimal, sizeof v.room_decimal, "%d", static_cast<int>(i->room));
    if (k == title_kind::forum_header || k == title_kind::patio_header ||
        (k >= title_kind::library_header && k <= title_kind::forum_room_list) || k >= 200)
        copy_id(v.forum_id, i->id);
    copy_id(v.last_header_id, i->id);
}

// The start of a run: the values that belong to one run are emptied, the
// date is taken.
void start_run(bool batch) {
    OrganizeValues& v = organize_values;
    v.hp_room_id[0] = 0;
    v.other_area_id[0] = 0;
    v.room2[0] = 0;
    refresh_date_values();
    g.batch = batch;
    g.failed_write = false;
    g.failed_name.clear();
    g.replacement.clear();
    g.replaced.clear();
    g.replace_failed.clear();
    g.replacing_now = false;
}

// ------------------------------------------------------------ the unread memory line of a category file

// The slot whose key is key, and the value after it.
int find_key(const std::string& key, const char** value) {
    for (int i = 0; i < kUnreadSlots; ++i) {
        const char* line = unread_memory.unread_lines[static_cast<std::size_t>(i)];
        if (!line || std::strncmp(line, key.c_str(), key.size()) != 0 || line[key.size()] != ' ') continue;
        *value = line + key.size() + 1;
        return i;
    }
    return -1;
}

int64_t read_number(const char*& p) {
    int64_t n = 0;
    while (*p >= '0' && *p <= '9') {
        if (n < INT32_MAX) n = n * 10 + (*p - '0');
        ++p;
    }
    return n > INT32_MAX ? INT32_MAX : n;
}

// Where counting continues for a category file just opened: the count of
// its line, and whether everything in it is read so far.
void take_unread_line(const std::string& plain, bool existed, bool replacing) {
    g.unread_position = 0;
    g.all_read = true;
    if (replacing) return;  // the old text goes, and its count with it
    const char* value = nullptr;
    if (find_key(g.key, &value) < 0) {
        // Titles already in the file are not known to be read: counting
        // from 0 would mark them read.
        FileStatus st;
        if (existed && dos_stat(plain.c_str(), &st) && st.size > 0) g.all_read = false;
        return;
    }
    const char* p = value;
    const bool at = *p == '@';
    if (at) ++p;
    g.unread_position = static_cast<int32_t>(read_number(p));
    if (!at) {
        g.all_read = false;
        return;
    }
    if (*p == ' ') {
        ++p;
        const int64_t time = read_number(p);
        FileStatus st;
        if (!dos_stat(plain.c_str(), &st) || st.mtime != time) g.all_read = false;
    }
}

void store_unread_line() {
    if (g.unread_position != 0) {
        char value[24];
        std::snprintf(value, sizeof value, g.all_read ? "@%" PRId32 : "%" PRId32, g.unread_position);
        put_unread_line(g.key.c_str(), value);
        return;
    }
    drop_unread_line(g.key.c_str());
}

// The title cache of a category file is touched, so that it reads as
// written after the file grew.
void touch_title_cache(const std::string& plain) {
    const std::string cache = title_cache_name(plain.c_str());
    if (cache.empty()) return;
    DosFile f;
    if (!f.open(cache.c_str(), FileMode::update_binary)) return;
    char first = 0;
    if (f.read(&first, 1) == 1 && f.seek(0)) f.write(&first, 1);
    f.flush();
}

// ------------------------------------------------------------ replacement names

// The open file was replacing its old one and failed: the old one stays.
void note_failed_replacement() {
    if (!g.replacing_now) return;
    const std::string plain = without_replace_mark(g.name);
    g.replaced.erase(plain);
    g.replace_failed.insert(plain);
    g.replacing_now = false;
}

// A category name made from Shift-JIS texts as a name of the file system:
// in the locale's encoding, or under its Shift-JIS name where an older run
// wrote the file so. A leading '>' stays.
std::string category_file_name(const char* made) {
    const bool mark = made[0] == '>';
    return (mark ? ">" : "") + name_found_from_sjis(made + (mark ? 1 : 0));
}

// 0 no name given (always in batch runs), 1 a new name in name, 2 ESC.
int ask_replacement_file(std::string* name) {
    if (g.batch) return 0;
    char buf[kReplacementCap] = {};
    sjis_copy_cut(buf, name->c_str(), kReplacementCap - 1);
    if (!list_actions.ask_file_name(kAskReplacement, buf, sizeof buf)) return 2;
    if (!buf[0]) return 0;
    *name = buf;
    return 1;
}

// The template name that a name stands for: the failed name while the
// name is the replacement the user gave for it.
std::string origin_of(const std::string& name) {
    return !g.failed_name.empty() && name == g.replacement ? g.failed_name : name;
}

// 0 the same or an existing file, 2 a new file, 1 stop asked, -1 no file.
// index -2 opens `reopen` (a name the user gave after a failed write) in
// place of the template name `origin`.
int select_category_file(int index, const std::string* reopen = nullptr, const std::string* origin_in = nullptr) {
    std::string name, origin;
    if (index == -2) {
        name = *reopen;
        origin = *origin_in;
    } else {
        int slot = slot_present(index) ? index : (index >= kDetailedBase ? kDetailedBase : 0);
        if (!slot_present(slot)) {
            close_category_file(true);
            return -1;
        }
        g.chosen_slot = slot;
        char buf[kCategoryNameMax + 1];
        expand_category_name(slot_template(slot), buf);
        name = category_file_name(buf);
        if (name.empty()) {
            close_category_file(true);
            return -1;
        }
        origin = name;
        if (!g.failed_name.empty() && name == g.failed_name) name = g.replacement;
    }
    if (name == g.name && g.out.is_open()) return 0;
    close_category_file(true);

    for (;;) {
        const std::string plain = without_replace_mark(name);
        if (name[0] == '>' && g.replace_failed.count(plain)) {
            // Its replacement failed (and was reported): the old file stays.
            g.failed_write = true;
            return -1;
        }
        const bool replacing = name[0] == '>' && !g.replaced.count(plain);
        FileStatus st;
        const bool existed = dos_stat(plain.c_str(), &st) && !st.is_dir;
        const int rc = existed && !replacing ? 0 : 2;
        const std::string open_name = replacing ? name : plain;
        if (open_output_file(open_name.c_str(), false, &g.out)) {
            // A category file is a log: it keeps its own encoding; a new
            // one (or a replacement) takes the log's.
            g.encoding = replacing ? log_encoding() : log_encoding_for(plain.c_str());
            if (replacing) g.replaced.insert(plain);
            g.replacing_now = replacing;
            if (name != origin) {
                g.failed_name = origin;
                g.replacement = name;
            } else if (g.failed_name == origin) {
                g.failed_name.clear();
                g.replacement.clear();
            }
            g.name = name;
            g.key = dos_full_path(plain.c_str());
            g.unread_position = 0;
            g.all_read = true;
            if (tracking_unread() && !g.batch) take_unread_line(plain, existed, replacing);
            return rc;
        }
        g.failed_name = origin;
        std::string answer = name;
        const int a = ask_replacement_file(&answer);
        if (a == 1) {
            name = answer;
            continue;
        }
        g.failed_name.clear();
        g.replacement.clear();
        if (a == 2) return 1;
        g.failed_write = true;
        return -1;
    }
}

// 0 written (or nothing to write), 1 stop asked, -1 not written.
int write_category_content(TitleRecord* rec) {
    if (!g.out.is_open()) return 0;
    TitleInfo* info = title_info(rec);
    if (!info || info->start_pos == info->end_pos) return 0;
    const bool count = tracking_unread() && !g.batch && rec->kind < title_kind::first_header;
    const bool read = (rec->flags & title_flag::read) != 0;
    for (;;) {
        free_content_lines();
        const int n = load_content(rec, 0);
        if (n == 0) {
            // The title has content but its log could not be read there:
            // nothing was written, which a batch run must not call success.
            g.failed_write = true;
            return -1;
        }
        bool ok = true;
        for (int k = 0; k < n - 1 && content_lines[k]; ++k) {
            if (write_output_line(sjis_to_text(g.encoding, content_lines[k]).c_str(), g.out) < 0) {
                ok = false;
                break;
            }
            free_content_line(k);
        }
        free_content_lines();
        // One title is one append: a run organizing into the same file at
        // the same time never tears it. (A failure is reported as the file
        // is closed below.)
        if (ok && !g.out.flush()) ok = false;
        if (ok) {
            if (count && g.all_read) {
                if (read) ++g.unread_position;
                else g.all_read = false;
            }
            return 0;
        }
        // The file failed under this title: what it holds so far keeps its
        // line, and the user may name another file for the title.
        const std::string failed = g.name;
        note_failed_replacement();
        const std::string origin = origin_of(failed);
        close_category_file(true);
        g.failed_name = origin;
        std::string answer = failed;
        const int a = ask_replacement_file(&answer);
        if (a != 1) {
            g.failed_name.clear();
            g.replacement.clear();
            if (a == 2) return 1;
            g.failed_write = true;
            return -1;
        }
        const int rc = select_category_file(-2, &answer, &origin);
        if (rc == 1) return 1;
        if (rc < 0) return -1;
    }
}

// Whether the load holds the whole open log: a load cut at the title limit
// ends its end-of-data record before the end of the file.
bool load_reached_log_end() {
    TitleRecord* end = title_store.last_title;
    if (!end || end->kind != title_kind::end_of_data) return false;
    TitleInfo* i = title_info(end);
    if (!i || i->file_no != log_access.cur_file || !log_is_open()) return true;
    return i->start_pos >= log_access.log_size;
}

// The organized mark belongs to one loaded log.
std::string log_identity() { return std::string(log_files.current_log) + "#" + std::to_string(log_files.current_index); }

int& organized_mark() {
    if (g.mark_owner != log_identity()) {
        g.mark_owner = log_identity();
        g.organized_mark = 0;
    }
    return g.organized_mark;
}

}  // namespace

void close_category_file(bool update) {
    if (!update || g.name.empty()) return;
    const std::string plain = without_replace_mark(g.name);
    if (!g.out.close()) {
        note_failed_replacement();
        char msg[kCategoryNameMax + 64];
        std::snprintf(msg, sizeof msg, kFmtWriteOutFailed, name_for_screen(plain).c_str());
        con_message_wait(msg);
        g.failed_write = true;
    }
    if (tracking_unread() && !g.batch) store_unread_line();
    if (settings.read_tracking_mode >= 3 && settings.read_tracking_mode <= 5) touch_title_cache(plain);
    g.name.clear();
    g.key.clear();
    g.unread_position = 0;
    g.all_read = true;
    g.replacing_now = false;
}

int organize_title(TitleRecord* rec, bool batch, bool detailed) {
    if (!rec || rec->number == 0) return 0;
    g.batch = batch;
    extract_script_variables(rec);
    TitleInfo* info = title_info(rec);
    if (!info) return -1;
    OrganizeValues& v = organize_values;
    copy_id(v.title_id, info->id);
    std::snprintf(v.number_text, sizeof v.number_text, "%05lu", static_cast<unsigned long>(info->msg_no));
    char own_text[sizeof info->text];
    std::memcpy(own_text, info->text, sizeof own_text);
    own_text[sizeof own_text - 1] = 0;
    const unsigned kind = rec->kind;
    take_header_values(rec);
    if (kind == title_kind::separator) return 0;

    TitleRecord* group = rec->group ? rec->group : rec;
    char group_text[sizeof info->text] = {};
    if (TitleInfo* gi = title_info(group)) {
        put_text(v.group_short_id, sizeof v.group_short_id, group_short_id(gi->id));
        put_text(v.room_code, sizeof v.room_code, room_code(group->kind, gi->room));
        std::memcpy(group_text, gi->text, sizeof group_text);
        group_text[sizeof group_text - 1] = 0;
    }

    int rc = select_category_file(static_cast<int>(kind) + (detailed ? kDetailedBase : 0));
    if (rc == -1 || rc == 1) return rc;
    const char* tmpl = slot_template(g.chosen_slot);
    const bool title_only = template_has_macro(tmpl, 't');
    const bool every_group_line = template_has_macro(tmpl, 'O');
    if (title_only) rc = 3;
    const bool line = rc == 3 || (rc == 2 && template_has_macro(tmpl, 'o')) || every_group_line;
    if (line && (rc == 3 || group != rec)) {
        std::string text = (rc == 2 || every_group_line) ? group_text : own_text;
        text += '\n';
        if (write_output_line(sjis_to_text(g.encoding, text).c_str(), g.out) < 0) {
            note_failed_replacement();
            close_category_file(true);
            g.failed_write = true;
            return -1;
        }
    }
    if (rc == 3) return 0;
    return write_category_content(rec);
}

int organize_log(int detailed) {
    if (screen_state.error_flag) return 0;
    ensure_titles_loaded(kTitleLimit);
    TitleStore& s = title_store;
    const bool selection = s.selected_count > 0;
    long total = selection ? s.selected_count
                           : (s.last_title ? static_cast<long>(s.last_title->number) : 0) - s.deleted_count - 1;
    if (total < 1) total = 1;

    std::string question;
    const int mark = organized_mark();
    if (!selection && mark != 0) question = mark == 2 ? kDoneDetailed : kDoneMajor;
    if (selection) question += kSelected;
    question += detailed ? kAskDetailed : kAskMajor;
    if (con_ask_yes_no(question.c_str()) != 1) return 0;

    if (settings.read_tracking_mode == 2) apply_read_up_to_last();
    start_run(false);
    show_progress(detailed ? kBusyDetailed : kBusyMajor, true);
    long position = 1;
    for (TitleRecord* r = s.first_title; r && r->kind != title_kind::end_of_data; r = r->next) {
        if (r->number == 0 || (r->flags & title_flag::delete_mark) ||
            (selection && !(r->flags & title_flag::selected))) {
            // A header left out still names the area of the titles after it.
            take_header_values(r);
            continue;
        }
        if (selection) title_set_mark(r, title_flag::selected, false);
        if (organize_title(r, false, detailed != 0) == 1) break;
        if (escape_pressed()) break;
        con_gauge_update(position++, total);
    }
    con_gauge_update(1, 1);
    organized_mark() = detailed ? 2 : 1;
    close_category_file(true);
    free_content_lines();
    return 1;
}

int organize_log_batch(int detailed) {
    if (screen_state.error_flag) return 1;
    // The directory as it is written: with its drive when it has one.
    const char* dir = settings.log_dir;
    char where[sizeof settings.log_dir + 4];
    if (dir[0] && dir[1] == ':') std::snprintf(where, sizeof where, "%s", dir);
    else std::snprintf(where, sizeof where, "%c:%s", 'A' + settings.log_drive, dir);
    const std::string log_shown = name_for_screen(log_files.current_log);
    std::string heading(log_shown.size() + std::strlen(where) + 128, '\0');
    std::snprintf(heading.data(), heading.size(), kBatchHeading, log_shown.c_str(),
                  detailed ? kWordDetailed : kWordMajor, where[0], where + 2);
    heading.resize(std::strlen(heading.c_str()));
    heading += '\n';
    con_write(heading.c_str());

    start_run(true);
    for (TitleRecord* r = title_store.first_title; r && r->kind != title_kind::end_of_data; r = r->next) {
        const int rc = organize_title(r, true, detailed != 0);
        if (rc == 1 || (rc == 0 && escape_pressed())) {
            close_category_file(true);
            free_content_lines();
            return 1;
        }
    }
    close_category_file(true);
    free_content_lines();
    if (!load_reached_log_end()) {
        // The titles beyond the limit of one load were never organized: the
        // log must not be disposed of.
        std::string msg(log_shown.size() + std::strlen(kMsgLogTooLong) + 1, '\0');
        std::snprintf(msg.data(), msg.size(), kMsgLogTooLong, log_shown.c_str());
        msg.resize(std::strlen(msg.c_str()));
        msg += '\n';
        con_write(msg.c_str());
        return 1;
    }
    return g.failed_write ? 1 : 0;
}

int organize_from_list(int detailed) {
    const std::string back = dos_working_dir();
    if (enter_dir_creating(settings.log_drive, name_found_from_sjis(settings.log_dir).c_str()) != 0) {
        // Category files go nowhere else than the log directory.
        leave_dir(settings.log_drive, back.c_str());
        std::string msg(std::strlen(settings.log_dir) + std::strlen(kFmtCannotEnterLogDir) + 1, '\0');
        std::snprintf(msg.data(), msg.size(), kFmtCannotEnterLogDir, settings.log_dir);
        con_message_wait(msg.c_str());
        return 0;
    }
    const int r = organize_log(detailed);
    leave_dir(settings.log_drive, back.c_str());
    return r;
}

void organize_reset() {
    g.organized_mark = 0;
    g.mark_owner = log_identity();
}

void organize_state_reset() {
    g.out.close();
    g.batch = false;
    g.failed_write = false;
    g.name.clear();
    g.key.clear();
    g.unread_position = 0;
    g.all_read = true;
    g.chosen_slot = -1;
    g.failed_name.clear();
    g.replacement.clear();
    g.replaced.clear();
    g.replace_failed.clear();
    g.replacing_now = false;
    g.organized_mark = 0;
    g.mark_owner.clear();
    organize_values = OrganizeValues{};
}

}  // namespace rova
