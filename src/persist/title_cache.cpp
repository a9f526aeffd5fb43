// The title cache file: its name, reading a log's section for the reader,
// and writing it again (a work file that takes the other sections and the
// new one, then replaces the cache file).
#include "persist/title_cache.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "config/run_options.h"
#include "config/settings.h"
#include "persist/change_watch.h"
#include "persist/persist_texts.h"
#include "persist/read_state.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/dirs.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "reader/reader_texts.h"
#include "screen/console.h"
#include "store/title_store.h"

namespace rova {
namespace {

constexpr const char* kGaugeSaving = "未読記憶ﾌｧｲﾙ出力中"_sj;

// Lines of a cache file are short (a record is at most about 160 bytes);
// anything beyond this is not a line the program wrote and is cut.
constexpr std::size_t kLineKeep = 4096;

std::string fill(const char* fmt, const std::string& arg) {
    char buf[600];
    std::snprintf(buf, sizeof buf, fmt, arg.c_str());
    return buf;
}

// ------------------------------------------------------ the line reader

// Physical lines of a cache file in text mode (CR dropped, 1Ah ends the
// file), with one line of push-back for "step back to its start".
class CacheLines {
public:
    bool open(const std::string& path) {
        close();
        return file_.open(path.c_str(), FileMode::read_text);
    }
    void close() {
        file_.close();
        has_back_ = false;
    }
    bool is_open() const { return file_.is_open(); }

    // The next line without its LF; false at the end of the file. whole:
    // the line ended in LF and was not cut (a line the file ends inside, or
    // one longer than any the program writes, is no trustworthy record).
    bool next(std::string& line, bool* whole = nullptr) {
        if (has_back_) {
            has_back_ = false;
            line = std::move(back_);
            back_.clear();
            if (whole) *whole = back_whole_;
            return true;
        }
        line.clear();
        if (whole) *whole = false;
        if (!file_.is_open()) return false;
        char piece[512];
        bool any = false, cut = false;
        while (file_.gets(piece, sizeof piece)) {
            any = true;
            std::size_t n = std::strlen(piece);
            const bool lf = n > 0 && piece[n - 1] == '\n';
            if (!lf && n + 1 < sizeof piece) {
                // The read stopped early without a line end: a NUL byte
                // (the line's rest up to its LF has gone with it) or the end
                // of the file. No line the program writes: not whole.
                line.append(piece, std::min(n, kLineKeep - std::min(kLineKeep, line.size())));
                return true;
            }
            if (lf) --n;
            if (line.size() + n > kLineKeep) cut = true;
            if (line.size() < kLineKeep) line.append(piece, std::min(n, kLineKeep - line.size()));
            if (lf) {
                if (whole) *whole = !cut;
                return true;
            }
        }
        return any;
    }
    void push_back(std::string line, bool whole = true) {
        back_ = std::move(line);
        back_whole_ = whole;
        has_back_ = true;
    }
    // Where the next line begins (with nothing pushed back), and back there.
    int64_t tell() { return has_back_ ? -1 : file_.tell(); }
    bool seek(int64_t pos) {
        has_back_ = false;
        back_.clear();
        return pos >= 0 && file_.seek(pos);
    }

private:
    DosFile file_;
    std::string back_;
    bool back_whole_ = true;
    bool has_back_ = false;
};

bool is_header(const std::string& l) { return l.size() >= 2 && l[1] == ':'; }
bool is_check(const std::string& l) { return !l.empty() && (l[0] == '*' || l[0] == '@'); }

// A section ends at its end-of-data record: "ffff" in the short form, a
// full record whose kind is "ff".
bool ends_section(const std::string& l) {
    if (l.size() < 8) return l.compare(0, 4, "ffff") == 0;
    return l.compare(0, 3, "ff,") == 0;
}

std::string cleaned(const std::string& l) {
    std::vector<char> buf(l.begin(), l.end());
    buf.push_back(0);
    con_clean_line(buf.data());
    return buf.data();
}

// Passes over the rest of a section whose header line was just read: up to
// its end record, or to the next header line (left to be read again).
void skip_section(CacheLines& in) {
    std::string l;
    while (in.next(l)) {
        if (is_header(l)) {
            in.push_back(std::move(l));
            return;
        }
        if (is_check(l)) {
            // The line after a check line belongs to it.
            if (!in.next(l)) return;
            if (is_header(l)) {
                in.push_back(std::move(l));
                return;
            }
            continue;
        }
        if (ends_section(l)) return;
    }
}

// Stands `in` after the header line of `key`; false when there is none.
bool find_section(CacheLines& in, const std::string& key) {
    std::string l;
    while (in.next(l)) {
        if (is_header(l) && cleaned(l) == key) return true;
        skip_section(in);
    }
    return false;
}

// ------------------------------------------------------------ state

struct OpenSection {
    CacheLines in;
    bool open = false;
};
OpenSection g_read;

struct Update {
    ReplaceLock lock;                   // held from reading the old file to the rename
    CacheLines in;                      // the old cache file
    std::unique_ptr<ReplaceFile> out;   // the work file
    std::string cache_name;
    std::string key;
    bool open = false;
};
Update g_update;

// Whether the cache name names the log itself: one file by identity, or
// (for a cache not made yet) the same absolute path.
bool same_file(const std::string& cache, const char* log) {
    FileStatus a, b;
    if (dos_stat(cache.c_str(), &a) && dos_stat(log, &b)) return dos_same_file(a, b);
    return dos_absolute_path(cache.c_str()) == dos_absolute_path(log);
}

// ---------------------------------------------------------- parsing

bool hex_value(const char*& p, uint32_t max, uint32_t* out) {
    uint64_t v = 0;
    int digits = 0;
    for (;; ++p) {
        const char c = *p;
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        if (++digits > 8) return false;
        v = v * 16 + static_cast<uint64_t>(d);
    }
    if (digits == 0 || v > max) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool hex_field(const char*& p, uint32_t max, uint32_t* out) {
    if (!hex_value(p, max, out) || *p != ',') return false;
    ++p;
    return true;
}

// A full record line into f; false when the line is not one.
bool parse_record(const char* p, CacheFields* f) {
    uint32_t v[12] = {};
    if (!hex_field(p, 0xFF, &v[0]) || !hex_field(p, 0xFFFF, &v[1]) || !hex_field(p, 0xFFFF, &v[2]) ||
        !hex_field(p, 0xFFFFFFFF, &v[3]) || !hex_field(p, 0xFFFFFFFF, &v[4]) || !hex_field(p, 0xFFFF, &v[5]) ||
        !hex_field(p, 0xFFFF, &v[6]))
        return false;
    if (*p == '-') {
        ++p;
        if (!hex_field(p, 0xFFFFFFFF, &v[7])) return false;
    } else {
        const char* c = std::strchr(p, ',');
        if (!c) return false;
        p = c + 1;
    }
    const char* comma = std::strchr(p, ',');
    if (!comma) return false;
    const std::size_t id_len = std::min<std::size_t>(static_cast<std::size_t>(comma - p), 8);
    std::memcpy(f->id, p, id_len);
    f->id[id_len] = 0;
    p = comma + 1;
    if (!hex_field(p, 0xFFFFFFFF, &v[9]) || !hex_field(p, 0xFFFF, &v[10]) || !hex_field(p, 0xFFFFFFFF, &v[11]))
        return false;
    f->kind = static_cast<uint16_t>(v[0]);
    f->flags = static_cast<uint16_t>(v[1] & kCacheFlags);
    f->number = static_cast<uint16_t>(v[2]);
    f->start_pos = v[3];
    f->end_pos = v[4];
    f->group_number = static_cast<uint16_t>(v[5]);
    f->depth = static_cast<uint16_t>(v[6]);
    f->line_no = v[7];
    f->msg_no = v[9];
    f->room = static_cast<uint16_t>(v[10]);
    f->ref_no = v[11];
    // The program writes at most a title's 79 bytes.
    if (std::strlen(p) > kTitleTextMax) return false;
    title_cut_text(f->text, p);
    return true;
}

void link_last(TitleRecord* rec) {
    TitleStore& s = title_store;
    rec->prev = s.last_title;
    rec->next = nullptr;
    if (s.last_title) s.last_title->next = rec;
    else s.first_title = s.view_first = rec;
    s.last_title = rec;
}

// The record numbered n, searched back from the end (nullptr: none). The
// group of the record before is tried first: titles of one area follow
// each other.
TitleRecord* record_numbered(uint16_t n) {
    TitleRecord* last = title_store.last_title;
    if (!last || n == 0) return nullptr;
    if (last->group && last->group->number == n) return last->group;
    for (TitleRecord* r = last; r; r = r->prev)
        if (r->number == n) return r;
    return nullptr;
}

bool is_message(uint16_t kind) { return kind == title_kind::forum_message || kind == title_kind::hp_message; }

// A separator before the record `f` when its message number does not follow
// the one before. None when separators are off or memory is short.
void gap_separator(const CacheFields& f, TitleRecord* group) {
    TitleRecord* last = title_store.last_title;
    if (settings.separator_flag != 0 || !last || !is_message(last->kind)) return;
    const uint32_t before = title_info(last)->msg_no;
    if (before == 0 || f.msg_no == 0 || f.msg_no == before + 1 || f.msg_no + 1 == before) return;
    TitleRecord* sep = title_alloc(0);
    if (!sep) return;
    sep->kind = title_kind::separator;
    sep->group = group;
    TitleInfo* i = title_info(sep);
    i->file_no = static_cast<uint16_t>(log_access.cur_file);
    i->start_pos = i->end_pos = f.start_pos;
    i->line_no = f.line_no;
    // As the reader makes it: the ID the reader stands on.
    const char* id = reader.cur_id[0] ? reader.cur_id : "ID";
    std::memcpy(i->id, id, strnlen(id, sizeof i->id));
    title_cut_text(i->text, kTextSeparator);  // put where message numbers jump
    link_last(sep);
    ++title_store.title_count;
}

bool write_out(const std::string& line) {
    Update& u = g_update;
    if (!u.out || !u.out->ok()) return false;
    if (!u.out->file().puts(line.c_str()) || !u.out->file().puts("\n")) return false;
    return true;
}

void report_write_failure() {
    con_message_wait(fill(kFmtWriteFailed, name_for_screen(dos_base_name(g_update.cache_name.c_str())).c_str()).c_str());
}

void close_update() {
    Update& u = g_update;
    u.in.close();
    u.out.reset();  // an uncommitted work file is removed
    u.lock.release();
    u.open = false;
}

// Copies the rest of the old file, leaving out further sections of the key
// (a file damaged by hand may hold one twice).
bool copy_rest() {
    Update& u = g_update;
    std::string l;
    while (u.in.next(l)) {
        if (is_header(l) && cleaned(l) == u.key) {
            skip_section(u.in);
            continue;
        }
        if (!write_out(l)) return false;
    }
    return true;
}

}  // namespace

// ----------------------------------------------------------------- names

std::string replace_extension(const std::string& path, const char* ext) {
    const char* base = dos_base_name(path.c_str());
    const std::size_t base_at = static_cast<std::size_t>(base - path.c_str());
    std::size_t dot = std::string::npos;
    for (std::size_t i = base_at; i < path.size(); ++i) {
        if (sjis_pair_at(path.c_str(), static_cast<int>(i))) {
            ++i;
            continue;
        }
        if (path[i] == '.') dot = i;
    }
    return (dot == std::string::npos ? path : path.substr(0, dot)) + "." + ext;
}

std::string title_cache_name(const char* log_path) {
    // The log's own name (the key is upper-cased: a cache made from it would
    // be shared by "may.log" and "MAY.LOG"); a cache file of an earlier
    // version, named from the key, is still found by the case-insensitive
    // lookup of the platform.
    std::string name = settings.unread_file[0] ? name_found_from_sjis(settings.unread_file) + dos_base_name(log_path)
                                               : dos_absolute_path(log_path);
    if (settings.cache_suffix[0] != '.') name = replace_extension(name, settings.cache_suffix);
    if (same_file(name, log_path)) return "";
    return name;
}

// --------------------------------------------------------------- reading

namespace {

bool short_record(const std::string& l) {
    if (l.empty() || l.size() > 4) return false;
    for (char c : l)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// Whether the section that `in` stands in makes sense as the program writes
// one: an optional check line, then records up to the end-of-data record,
// all of one form. Full records parse, come in the order of their places in
// the log, only deleted stretches carry the hidden flag, and at least one
// title of the list comes before the end record (a section whose first
// record is the end record, or whose titles are all hidden, would make the
// log look empty).
// Anything else (a damaged or foreign section, one cut short) is not used:
// the log is parsed.
bool section_makes_sense(CacheLines& in) {
    std::string l;
    bool whole = false;
    if (!in.next(l, &whole) || is_header(l)) return false;
    if (is_check(l) && (!whole || !in.next(l, &whole) || is_header(l))) return false;
    const bool full = l.size() >= 8;
    uint32_t last_start = 0;
    int shown = 0;  // records that make a title of the list
    for (;;) {
        if (!whole) return false;
        const std::string c = cleaned(l);
        if (full) {
            CacheFields f;
            if (!parse_record(c.c_str(), &f) || f.start_pos < last_start) return false;
            if (f.end_pos < f.start_pos && f.end_pos != 0) return false;
            last_start = f.start_pos;
            // Only a deleted stretch is hidden (an end record or a title
            // with the flag would be numbered wrongly).
            if ((f.flags & title_flag::hidden) && f.kind != title_kind::deleted_stretch) return false;
            if (f.kind == title_kind::end_of_data) return shown > 0;
            if (f.kind != title_kind::deleted_stretch) ++shown;
        } else {
            if (!short_record(c)) return false;
            if (c == "ffff") return true;
        }
        if (!in.next(l, &whole) || is_header(l)) return false;
    }
}

}  // namespace

int open_cache_section(const char* log_path) {
    close_cache_section();
    const std::string name = title_cache_name(log_path);
    if (name.empty() || !g_read.in.open(name)) return -1;
    if (!find_section(g_read.in, dos_full_path(log_path))) {
        g_read.in.close();
        return -1;
    }
    const int64_t start = g_read.in.tell();
    if (!section_makes_sense(g_read.in) || !g_read.in.seek(start)) {
        g_read.in.close();
        return -1;
    }
    g_read.open = true;
    return 0;
}

int read_cache_line(char* buf, int n, int peek) {
    if (n <= 0) return -1;
    buf[0] = 0;
    if (!g_read.open) return -1;
    std::string l;
    bool whole = false;
    if (!g_read.in.next(l, &whole)) return -1;
    if (is_header(l)) {
        g_read.in.push_back(std::move(l), whole);
        return -1;
    }
    const std::string c = cleaned(l);
    sjis_copy_cut(buf, c.c_str(), static_cast<std::size_t>(n - 1));
    if (peek) g_read.in.push_back(std::move(l), whole);
    return 0;
}

int read_cache_record() {
    if (!g_read.open) return 1;
    std::string l;
    bool whole = false;
    if (!g_read.in.next(l, &whole)) return 1;
    if (is_header(l)) {
        g_read.in.push_back(std::move(l), whole);
        return 1;
    }
    CacheFields f;
    if (!whole || !parse_record(cleaned(l).c_str(), &f)) return 1;

    TitleRecord* rec = title_alloc(0);
    if (!rec) {
        con_error_wait(kTextNoMemory);
        return -1;
    }
    TitleRecord* group = f.group_number == f.number ? nullptr : record_numbered(f.group_number);
    gap_separator(f, group ? group : rec);
    rec->kind = f.kind;
    rec->flags = f.flags;
    rec->number = f.number;
    // A deleted stretch is dropped by the next rewrite, as when it is parsed.
    if (f.kind == title_kind::deleted_stretch) rec->flags |= title_flag::hidden | title_flag::delete_mark;
    rec->group = group ? group : rec;
    TitleInfo* i = title_info(rec);
    i->file_no = static_cast<uint16_t>(log_access.cur_file);
    i->start_pos = f.start_pos;
    i->end_pos = f.end_pos;
    i->line_no = f.line_no;
    i->depth = f.depth;
    std::memcpy(i->id, f.id, std::strlen(f.id));
    i->msg_no = f.msg_no;
    i->room = f.room;
    i->ref_no = f.ref_no;
    std::memcpy(i->text, f.text, sizeof i->text);
    link_last(rec);
    if (f.kind != title_kind::deleted_stretch) ++title_store.title_count;
    return f.kind == title_kind::end_of_data ? 1 : 0;
}

void close_cache_section() {
    g_read.in.close();
    g_read.open = false;
}

// --------------------------------------------------------------- writing

CacheFields cache_fields_of(TitleRecord* rec) {
    CacheFields f;
    TitleInfo* i = title_info(rec);
    f.kind = rec->kind;
    f.flags = rec->flags & kCacheFlags;
    f.number = rec->number;
    f.group_number = rec->group ? rec->group->number : 0;
    if (!i) return f;
    f.start_pos = i->start_pos;
    f.end_pos = i->end_pos;
    f.depth = i->depth;
    f.line_no = i->line_no;
    std::memcpy(f.id, i->id, 8);
    f.id[8] = 0;
    f.msg_no = i->msg_no;
    f.room = i->room;
    f.ref_no = i->ref_no;
    std::memcpy(f.text, i->text, sizeof f.text);
    f.text[sizeof f.text - 1] = 0;
    // A group that is not written (0) must not point at a hidden record.
    if (f.group_number == 0) f.group_number = f.number;
    return f;
}

std::string format_cache_record(const CacheFields& f, bool short_form) {
    char line[256];
    if (short_form) {
        if (f.kind == title_kind::end_of_data || f.start_pos > f.end_pos) return "ffff";
        std::snprintf(line, sizeof line, "%x", static_cast<unsigned>(f.flags & kCacheFlags));
        return line;
    }
    // The ID goes up to the next comma when read back: a comma or a control
    // byte in it would shift every field after it.
    char id[9];
    std::memcpy(id, f.id, sizeof id);
    id[8] = 0;
    for (char* p = id; *p; ++p)
        if (*p == ',' || static_cast<uint8_t>(*p) < 0x20) *p = ' ';
    std::snprintf(line, sizeof line, "%x,%x,%x,%" PRIx32 ",%" PRIx32 ",%x,%x,-%" PRIx32 ",%s,%" PRIx32 ",%x,%" PRIx32 ",%s",
                  static_cast<unsigned>(f.kind), static_cast<unsigned>(f.flags & kCacheFlags),
                  static_cast<unsigned>(f.number), f.start_pos, f.end_pos, static_cast<unsigned>(f.group_number),
                  static_cast<unsigned>(f.depth), f.line_no, id, f.msg_no, static_cast<unsigned>(f.room), f.ref_no,
                  f.text);
    return line;
}

int begin_cache_update(const char* log_path, bool drop) {
    close_update();
    Update& u = g_update;
    u.cache_name = title_cache_name(log_path);
    u.key = dos_full_path(log_path);
    if (u.cache_name.empty()) return -1;
    // Missing directories of the cache file are made, not the file: it
    // appears only whole, when the work file replaces it.
    if (!dos_make_parent_dirs(u.cache_name.c_str())) {
        con_message_wait(fill(kTextFileOpenFailed, u.cache_name).c_str());
        return -1;
    }
    // Another run writing the same cache file (another section, or the same
    // log) waits: the other sections are copied from the file as it is
    // under the lock, so no run's section is lost.
    u.lock.acquire(u.cache_name.c_str());
    u.out = std::make_unique<ReplaceFile>(u.cache_name.c_str(), true);
    if (!u.out->ok()) {
        u.out.reset();
        u.lock.release();
        con_message_wait(fill(kTextFileOpenFailed, u.cache_name).c_str());
        return -1;
    }
    u.open = true;
    if (u.in.open(u.cache_name)) {
        std::string l;
        while (u.in.next(l)) {
            if (is_header(l) && cleaned(l) == u.key) {
                // The new section takes the old one's place.
                skip_section(u.in);
                break;
            }
            if (!write_out(l)) {
                report_write_failure();
                close_update();
                return -1;
            }
        }
    }
    // Without an old section the new one goes last.
    if (!drop && !write_out(u.key)) {
        report_write_failure();
        close_update();
        return -1;
    }
    return 0;
}

int write_cache_line(const char* text) {
    if (!g_update.open) return -1;
    if (!write_out(text)) {
        report_write_failure();
        return -1;
    }
    return 0;
}

int write_cache_record(const CacheFields& f) {
    return write_cache_line(format_cache_record(f, settings.short_cache_records != 0).c_str());
}

int end_cache_update(bool commit) {
    Update& u = g_update;
    if (!u.open) return commit ? -1 : 0;
    if (!commit) {
        close_update();
        return 0;
    }
    const bool copied = copy_rest();
    u.in.close();
    if (!copied || !u.out->commit()) {
        report_write_failure();
        close_update();
        return -1;
    }
    close_update();
    return 0;
}

bool cache_update_open() { return g_update.open; }

// ---------------------------------------------------------- the section

std::string cache_check_line(char mark) {
    TitleRecord* end = title_store.last_title;
    TitleRecord* last = end && end->kind == title_kind::end_of_data ? end->prev : end;
    char line[160];
    if (log_changed_since_open()) {
        std::snprintf(line, sizeof line, "%cffffffff,changed", mark);
        return line;
    }
    const uint32_t pos = last ? title_info(last)->start_pos : 0;
    char text[81] = "";
    if (last) {
        const bool was_open = log_is_open();
        const uint32_t here = log_tell();
        if (title_seek(last, pos) >= 0 && log_gets(text, sizeof text)) con_clean_line(text);
        else text[0] = 0;
        if (was_open && log_seek(here) != 0) log_seek_end();
    }
    std::snprintf(line, sizeof line, "%c%" PRIx32 ",%s", mark, pos, text);
    return line;
}

void write_title_cache_section() {
    back_to_log_order();
    ensure_titles_loaded(kTitleLimit);
    TitleStore& s = title_store;
    if (!s.first_title) return;

    // The chain of positions gives the log order; records are looked up by
    // their start position.
    std::unordered_map<uint32_t, std::vector<TitleRecord*>> by_start;
    char mark = '@';
    for (TitleRecord* r = s.first_title; r; r = r->next) {
        if (r->kind == title_kind::separator) continue;
        by_start[title_info(r)->start_pos].push_back(r);
        if (r->kind < 128 && r->kind != title_kind::deleted_stretch && !(r->flags & title_flag::read)) mark = '*';
    }
    if (begin_cache_update(log_files.current_log, false) != 0) return;
    const long total = s.last_title->number;
    con_gauge_open(kGaugeSaving, false);
    bool ok = write_cache_line(cache_check_line(mark).c_str()) == 0;
    std::unordered_set<TitleRecord*> done;
    long count = 0;
    for (TitleRecord* r = s.first_title; ok && r;) {
        if (++count % 21 == 0) con_gauge_update(count, total);
        if (r->kind != title_kind::separator && write_cache_record(cache_fields_of(r)) != 0) ok = false;
        done.insert(r);
        if (!ok || r->kind == title_kind::end_of_data) break;
        TitleRecord* next = nullptr;
        auto it = by_start.find(title_info(r)->end_pos);
        if (it != by_start.end())
            for (TitleRecord* c : it->second)
                if (!done.count(c)) {
                    next = c;
                    break;
                }
        r = next;
    }
    // A failed write keeps the old cache file whole.
    end_cache_update(ok);
    con_gauge_update(total, total);
}

void save_title_cache() {
    if (settings.read_tracking_mode < 3 || (run_options.option_flags & 2)) return;
    bool changed = false;
    for (int f = 0; f <= kMaxLogFiles && !changed; ++f) changed = (log_files.file_changed[f] & 1) != 0;
    if (!changed) return;
    write_title_cache_section();
}

void drop_cache_section(const char* log_path) {
    const std::string name = title_cache_name(log_path);
    FileStatus st;
    if (name.empty() || !dos_stat(name.c_str(), &st)) return;
    if (begin_cache_update(log_path, true) == 0) end_cache_update(true);
}

}  // namespace rova
