// The reading loop: checkpoint and resume, the recognizers' call points,
// continuation titles, the end of a file (and the step to the next one), the
// end of a load, and the use of the title cache.
#include "reader/read_driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/run_options.h"
#include "config/settings.h"
#include "platform/hooks.h"
#include "platform/sjis.h"
#include "platform/text.h"
#include "reader/line_reader.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/reader_state.h"
#include "reader/reader_texts.h"
#include "reader/recognizers.h"
#include "reader/title_append.h"
#include "reader/title_cache_source.h"
#include "store/title_store.h"

namespace rova {

// ------------------------------------------------------------ UI hooks

namespace {
void no_gauge_open(const char*, bool) {}
void no_gauge_update(long, long) {}
void no_action() {}
void no_file_number(int) {}
}  // namespace

ReaderUi reader_ui = {no_gauge_open, no_gauge_update, no_action, no_file_number, no_action};

void reader_ui_reset() {
    reader_ui = {no_gauge_open, no_gauge_update, no_action, no_file_number, no_action};
}

// ------------------------------------------------- title cache defaults

namespace {
int no_section(const char*) { return -1; }
int no_line(char* buf, int n, int) {
    if (n > 0) buf[0] = 0;
    return -1;
}
int no_record() { return 1; }
void no_close() {}
}  // namespace

TitleCacheSource title_cache_source = {no_section, no_line, no_record, no_close};

void title_cache_source_reset() { title_cache_source = {no_section, no_line, no_record, no_close}; }

namespace {

constexpr int kCacheLine = 151;          // a cache line: 150 bytes and the zero
constexpr uint16_t kKeptFlags = 0x0F34;  // the flags a cache line may carry
constexpr int kGaugeLines = 200;         // lines between gauge updates
constexpr int kGaugeRecords = 20;        // cached records between gauge updates

bool g_cache_open = false;   // a cache section is open for this load
int g_gauge_lines = 0;

enum class Next { ret, end_of_file, finish };

// ---------------------------------------------------------------- gauge

void gauge_open_for_file() {
    char text[96];
    std::snprintf(text, sizeof text, kTextLoadingGauge, static_cast<long>(log_access.log_size));
    reader_ui.gauge_open(text, false);
    g_gauge_lines = 0;
}

// Fills the gauge on every way out of a load with the gauge.
struct GaugeFill {
    bool on;
    ~GaugeFill() {
        if (on) reader_ui.gauge_update(1, 1);
    }
};

// ----------------------------------------------------------- checkpoint

void save_checkpoint() {
    ReaderState& r = reader;
    r.has_checkpoint = true;
    r.resume_pos = log_tell();
    r.resume_line_start = r.line_start;
    r.resume_start = r.line_index;
    r.resume_line_count = r.line_count;
    r.resume_file = log_access.cur_file;
    r.resume_carry = r.carry_byte;
    std::memcpy(r.resume_line, r.line_buf, sizeof r.resume_line);
}

// Others read the log between calls (and may have opened another file of
// the list): come back to the reader's file and place.
void restore_checkpoint() {
    ReaderState& r = reader;
    if (log_access.cur_file != r.resume_file || !log_is_open()) log_open_file(r.resume_file);
    if (log_seek(r.resume_pos) != 0) log_seek_end();
    r.line_start = r.resume_line_start;
    r.line_index = r.resume_start;
    r.line_count = r.resume_line_count;
    r.carry_byte = r.resume_carry;
    std::memcpy(r.line_buf, r.resume_line, sizeof r.line_buf);
}

// ------------------------------------------------------- continuation

// The last title has run to 999 lines: a new title of the same kind, text
// and marks goes on from the next line.
int append_continuation() {
    ReaderState& r = reader;
    TitleRecord* last = title_store.last_title;
    TitleInfo* li = title_info(last);
    if (!li) return 0;
    const uint16_t kind = last->kind, flags = last->flags;
    TitleRecord* group = last->group;
    const uint16_t depth = li->depth, room = li->room;
    const uint32_t msg_no = li->msg_no, ref_no = li->ref_no;
    std::memcpy(r.cur_id, li->id, 8);
    r.cur_id[8] = 0;
    std::memcpy(r.line_buf, li->text, sizeof li->text);
    r.line_buf[sizeof li->text] = 0;
    r.cur_start = log_tell();
    r.cur_line = r.line_count;
    if (title_append_header(kind, r.line_buf) < 0) return -1;
    TitleRecord* rec = title_store.last_title;
    rec->flags = flags;
    rec->group = group;
    TitleInfo* ni = title_info(rec);
    ni->depth = depth;
    ni->room = room;
    ni->msg_no = msg_no;
    ni->ref_no = ref_no;
    return 0;
}

// --------------------------------------------------------- next file

// End of a file. With start_mode 8 or more the next file of the list that
// can be opened is read on into the same list. false: no file follows.
bool next_file(int mode) {
    ReaderState& r = reader;
    const uint32_t end = log_tell();
    if (mode == kReadGauge) reader_ui.gauge_update(1, 1);
    const int old = log_access.cur_file;
    if (settings.start_mode < 8 || old >= log_files.file_count) return false;
    if (TitleInfo* li = title_info(title_store.last_title); li && li->end_pos == 0) li->end_pos = end;
    int n = old + 1;
    while (n <= log_files.file_count && log_open_file(n) != 0) {
        char msg[200];
        std::snprintf(msg, sizeof msg, kTextCannotOpen, log_file_path(n));
        ui_error_wait(msg);
        ++n;
    }
    if (n > log_files.file_count) {
        // None of the rest opens: stay at the end of the last file read.
        log_open_file(old);
        log_seek_end();
        return false;
    }
    log_files.current_index = static_cast<int16_t>(n);
    r.area = 0;
    r.line_count = 0;
    r.line_start = 0;
    r.line_index = 0;
    r.carry_byte = 0;
    r.line_buf[0] = 0;
    reader_ui.draw_header();
    if (mode == kReadGauge) {
        reader_ui.show_file_number(n);
        gauge_open_for_file();
    }
    return true;
}

// ------------------------------------------------------ title cache

void close_cache() {
    if (g_cache_open) title_cache_source.close_section();
    g_cache_open = false;
}

void or_saved_flags(TitleRecord* t, unsigned long value) {
    const uint16_t add = static_cast<uint16_t>(value) & kKeptFlags;
    if ((add & title_flag::tagged) && !(t->flags & title_flag::tagged)) ++title_store.tagged_count;
    t->flags |= add;
}

// The text after the n-th comma of a cache record, or nullptr.
const char* after_field(const char* line, int n) {
    const char* p = line;
    for (int i = 0; i < n; ++i) {
        p = std::strchr(p, ',');
        if (!p) return nullptr;
        ++p;
    }
    return p;
}

// The log has changed since its section was written: the saved flags go back
// onto the freshly parsed titles, in title order (cache_mode 1) or matched by
// kind and text (cache_mode 2).
void restore_flags_in_order() {
    char line[kCacheLine];
    for (TitleRecord* t = title_store.first_title; t; t = t->next) {
        if (t->kind == title_kind::separator) continue;
        if (t->kind == title_kind::end_of_data) break;
        if (title_cache_source.read_line(line, sizeof line, 0) != 0) return;
        if (std::strncmp(line, "ffff", 4) == 0) return;
        con_clean_line(line);
        or_saved_flags(t, std::strtoul(line, nullptr, 16));
    }
}

// Matching keeps the order of the section: each title looks for its line
// after the line the title before it matched. A title that is not in the
// section (new in the log) matches nothing and uses up no lines, so the
// titles after it still find theirs.
void restore_flags_by_text() {
    struct Saved {
        unsigned long kind;
        unsigned long flags;
        std::string text;
    };
    std::vector<Saved> saved;
    char line[kCacheLine];
    while (title_cache_source.read_line(line, sizeof line, 0) == 0) {
        const unsigned long kind = std::strtoul(line, nullptr, 16);
        if (kind == title_kind::end_of_data) break;
        const char* flags = after_field(line, 1);
        const char* text = after_field(line, 12);
        if (flags && text) saved.push_back({kind, std::strtoul(flags, nullptr, 16), text});
    }
    std::size_t from = 0;
    for (TitleRecord* t = title_store.first_title; t && from < saved.size(); t = t->next) {
        if (t->kind == title_kind::separator) continue;
        if (t->kind == title_kind::end_of_data) break;
        const char* text = title_info(t)->text;
        for (std::size_t k = from; k < saved.size(); ++k) {
            if (saved[k].kind == t->kind && saved[k].text == text) {
                or_saved_flags(t, saved[k].flags);
                from = k + 1;
                break;
            }
        }
    }
}

void restore_cache_flags() {
    if (!g_cache_open) return;
    if (reader.cache_mode == 1) restore_flags_in_order();
    if (reader.cache_mode == 2) restore_flags_by_text();
}

// Does the check line still describe the log? It names a position and the
// log line that began there when the section was written.
bool check_line_matches(const char* line) {
    const uint32_t pos = static_cast<uint32_t>(std::strtoul(line + 1, nullptr, 16));
    const char* comma = std::strchr(line, ',');
    const char* saved = comma ? comma + 1 : "";
    char text[kLinePiece + 1] = "";
    const uint32_t here = log_tell();
    if (log_seek(pos) == 0 && log_gets(text, sizeof text)) con_clean_line(text);
    if (log_seek(here) != 0) log_seek_end();
    return std::strcmp(text, saved) == 0;
}

// Area and service context the reader is in after a title of this kind.
void set_area_from_kind(unsigned kind) {
    ReaderState& r = reader;
    switch (kind) {
        case 3: case 27: case 32: case 33: case 34:
            r.area = 3;
            r.service_context = 2;
            break;
        case 4: case 17: case 38: case 39: case 130: case 139:
            r.area = 4;
            r.service_context = 1;
            break;
        case 16: case 18: case 128: case 152: r.area = 2; break;
        case 138: r.area = 21; break;
        case 157: r.area = 37; break;
        default: break;
    }
}

// What a rebuilt record tells the reader about who and where it is.
void note_rebuilt(TitleRecord* t) {
    TitleInfo* info = title_info(t);
    if (!info) return;
    const unsigned k = t->kind;
    if (k == 153 || k == 129 || k == 135 || k == 128) {
        std::memcpy(reader.cur_id, info->id, 8);
        reader.cur_id[8] = 0;
    }
    if (k == 130 || k == 157 || (k >= 138 && k <= 145)) {
        char name[9];
        std::memcpy(name, info->id, 8);
        name[8] = 0;
        std::memcpy(reader.forum_name, name, sizeof name);
    }
}

enum class CacheResult { parse, to_end, failed };

// The titles rebuilt from the cache are in the store; make the load go on
// after them. `failed`: memory ran out while rebuilding.
CacheResult continue_after_rebuild(int32_t& count, bool failed, uint32_t* end_pos) {
    ReaderState& r = reader;
    TitleStore& s = title_store;
    int32_t n = 0;
    s.tagged_count = 0;
    for (TitleRecord* t = s.first_title; t; t = t->next) {
        t->number = (t->flags & title_flag::hidden) ? 0 : static_cast<uint16_t>(++n);
        if (t->flags & title_flag::tagged) ++s.tagged_count;
    }
    s.title_count = n;
    const int32_t rebuilt = n;

    TitleRecord* last = s.last_title;
    TitleInfo* li = title_info(last);
    const uint32_t resume = li->end_pos ? li->end_pos : li->start_pos;
    // The end-of-data record stands one line after the last whole line.
    r.line_count = static_cast<int32_t>(li->line_no) - (last->kind == title_kind::end_of_data ? 1 : 0);
    if (last->kind == title_kind::end_of_data || last->kind == title_kind::deleted_stretch) {
        if (last->kind == title_kind::end_of_data) --s.title_count;
        title_unlink_free(last);
    }
    *end_pos = resume;
    if (failed) return CacheResult::failed;
    TitleRecord* tail = s.last_title;
    if (resume == 0 || resume >= log_access.log_size || !tail) {
        log_seek_end();
        return CacheResult::to_end;
    }
    TitleInfo* ti = title_info(tail);
    const uint32_t tail_line = ti->line_no;
    const uint32_t tail_msg = ti->msg_no;
    if (log_seek(ti->start_pos) != 0) {
        log_seek_end();
        return CacheResult::to_end;
    }
    // Past the title's first lines (a message header is two), so that the
    // recognizers do not find the same title again.
    r.line_count = 0;
    for (int k = 0; k < 2 && log_tell() < resume; ++k) {
        r.line_start = log_tell();
        r.line_index = static_cast<int32_t>(tail_line) - 1 + r.line_count;
        if (read_log_line(r.line_buf, 0) == kLineEnd) break;
        ++r.line_count;
    }
    r.line_count += static_cast<int32_t>(tail_line) - 1;
    count = count > rebuilt ? count - rebuilt : 0;
    r.last_msg_no = tail_msg;
    r.forum_open_pos = 0;
    r.forum_open_line = 0;
    if (tail->kind == title_kind::forum_message) {
        r.room_mark[0] = r.line_buf[1];
        r.room_mark[1] = r.line_buf[1] ? r.line_buf[2] : 0;
    } else {
        r.room_mark[0] = 'X';
        r.room_mark[1] = 0;
    }
    r.group_ref = (tail->group ? tail->group->number : 0) - 1;
    set_area_from_kind(tail->kind);
    return CacheResult::parse;
}

// The first call of a load: use the log's cache section when it can be
// trusted (see title_cache_source.h).
CacheResult use_title_cache(int32_t& count, int mode, uint32_t* end_pos) {
    ReaderState& r = reader;
    TitleCacheSource& src = title_cache_source;
    if (settings.read_tracking_mode < 3) return CacheResult::parse;
    if (src.open_section(log_file_path(log_access.cur_file)) != 0) return CacheResult::parse;
    g_cache_open = true;
    if (run_options.option_flags & 1) {
        close_cache();
        return CacheResult::parse;
    }
    char line[kCacheLine];
    bool have = src.read_line(line, sizeof line, 1) == 0;
    if (have && (line[0] == '*' || line[0] == '@')) {
        src.read_line(line, sizeof line, 0);
        const bool trusted = line[1] == '*' || check_line_matches(line);
        have = src.read_line(line, sizeof line, 1) == 0;
        if (!trusted) {
            r.cache_mode = (!have || std::strlen(line) < 7) ? 1 : 2;
            return CacheResult::parse;
        }
    }
    if (!have || std::strlen(line) < 7) {
        r.cache_mode = 1;
        return CacheResult::parse;
    }
    r.cache_mode = 0;
    bool failed = false;
    int since = 0;
    for (;;) {
        TitleRecord* before = title_store.last_title;
        const int res = src.read_record();
        if (res < 0) {
            failed = true;
            break;
        }
        if (title_store.last_title && title_store.last_title != before) {
            note_rebuilt(title_store.last_title);
            if (mode == kReadGauge && ++since > kGaugeRecords) {
                reader_ui.gauge_update(title_info(title_store.last_title)->start_pos, log_access.log_size);
                since = 0;
            }
        }
        if (res == 1) break;
    }
    close_cache();
    if (!title_store.first_title) {
        // Nothing usable in the section: parse the log from its start.
        log_seek(0);
        return CacheResult::parse;
    }
    return continue_after_rebuild(count, failed, end_pos);
}

// ------------------------------------------------------------- finish

// The load is complete: the end-of-data record closes it (made from the
// reserve record, so that it can be made when memory ran out), saved flags
// go back on the titles, and the reader is finished.
void finish_load(uint32_t end_pos, int32_t end_line) {
    ReaderState& r = reader;
    TitleStore& s = title_store;
    if (s.title_count == 0) {
        // Nothing found in any file: no end record; a later call ends the same way.
        save_checkpoint();
        close_cache();
        return;
    }
    if (s.reserve_title) {
        title_free(s.reserve_title);
        s.reserve_title = nullptr;
    }
    // At the title limit the last title goes, so that the end-of-data
    // record is the 9999th; the data then ends where that title began.
    while (s.title_count >= kTitleLimit && s.last_title) {
        TitleRecord* last = s.last_title;
        TitleInfo* li = title_info(last);
        if (li->file_no == log_access.cur_file) {
            end_pos = li->start_pos;
            end_line = static_cast<int32_t>(li->line_no) - 1;
        }
        if (last->kind != title_kind::deleted_stretch) --s.title_count;
        title_unlink_free(last);
    }
    r.cur_start = end_pos;
    r.cur_line = end_line;
    title_append_header(title_kind::end_of_data, kTextEndOfData);
    restore_cache_flags();
    close_cache();
    r.reader_state = kReaderFinished;
}

// ---------------------------------------------------------- main loop

Next main_loop(int mode) {
    ReaderState& r = reader;
    const int level = run_options.script_level;
    while (title_store.title_count < kTitleLimit) {
        if (r.titles_wanted == 0 || (mode == kReadBackground && ui_hooks.key_waiting())) {
            save_checkpoint();
            return Next::ret;
        }
        if (r.title_lines >= kTitleLineLimit) {
            if (r.pending_command)
                r.title_lines = 1;
            else if (title_store.last_title && append_continuation() < 0)
                return Next::finish;
        }
        if (level == 1) {
            sjis_copy_cut(r.prev_line, r.line_buf, kLinePiece);
        } else {
            // Pieces of the service's screens are at most 80 bytes: the
            // line fits whole (what follows its zero is never looked at).
            std::memcpy(r.prev_line, r.line_buf, kLinePiece);
            r.prev_line[kLinePiece] = 0;
        }
        r.line_start = log_access.log_pos;  // log_tell(), read here for every line
        r.line_index = r.line_count;
        const int got = level == 1 ? read_long_log_line(r.line_buf) : read_log_line(r.line_buf, 1);
        if (got == kLineEnd) return Next::end_of_file;
        ++r.line_count;
        ++r.title_lines;
        if (mode == kReadGauge && ++g_gauge_lines > kGaugeLines) {
            reader_ui.gauge_update(r.line_start, log_access.log_size);
            g_gauge_lines = 0;
        }
        if (r.skip_paging) {
            // Everything up to the next paging prompt is skipped.
            if (got == kLinePaging) r.skip_paging = 0;
            continue;
        }
        if (level == 0 && (r.line_buf[0] == 0 || r.line_buf[1] == 0)) continue;  // shorter than 2 bytes
        if (level == 1 || level == 2) {
            r.cur_start = r.line_start;
            r.cur_line = r.line_index;
            const int s = recognizers.script_records();
            if (s < 0) return Next::finish;
            if (level == 1 || s == kScriptHandled) continue;
        }
        const int a = recognizers.area_line();
        if (a < 0) return Next::finish;
        if (a == kAreaConsumed) continue;
        const int i = recognizers.item_line();
        if (i == kItemEndOfFile) return Next::end_of_file;
        if (i == kItemFailed) return Next::finish;
        if (i == kItemHeader) r.last_msg_no = 0;
    }
    return Next::finish;
}

}  // namespace

void read_titles(int32_t count, int mode) {
    ReaderState& r = reader;
    r.dlm_on = r.skip_paging;
    if (r.reader_state == kReaderFinished) return;
    GaugeFill fill{mode == kReadGauge};
    if (mode == kReadGauge) gauge_open_for_file();

    Next next = Next::ret;
    bool run_loop = true;
    bool cache_failed = false;
    uint32_t cache_end = 0;
    const bool resuming = r.reader_state == kReaderReading;
    if (!resuming) {
        if (log_files.current_index >= 1) log_access.cur_file = log_files.current_index;
        switch (use_title_cache(count, mode, &cache_end)) {
            case CacheResult::parse: break;
            case CacheResult::to_end: run_loop = false; next = Next::end_of_file; break;
            case CacheResult::failed: run_loop = false; next = Next::finish; cache_failed = true; break;
        }
    }
    r.reader_state = kReaderReading;
    r.titles_wanted = count;
    if (run_loop) {
        if (r.has_checkpoint)
            restore_checkpoint();
        else
            r.line_buf[0] = 0;
        // A title interrupted by a waiting key keeps counting its lines.
        if (!resuming) r.title_lines = 1;
    }

    for (;;) {
        if (run_loop) next = main_loop(mode);
        run_loop = true;
        if (next == Next::ret) return;
        if (next == Next::end_of_file && next_file(mode)) continue;
        // Memory ran out while rebuilding from the cache: the data ends after
        // the titles rebuilt. Otherwise it ends where reading stopped.
        finish_load(cache_failed ? cache_end : log_tell(), r.line_count);
        return;
    }
}

void ensure_titles_loaded(int32_t n) {
    if (title_store.title_count < n) {
        if (n >= kTitleLimit)
            read_titles(kTitleLimit, kReadGauge);
        else
            read_titles(n - title_store.title_count, kReadSilent);
    }
    reader_ui.titles_loaded();
}

}  // namespace rova
