// The log rewrite of the exit processing.
#include "persist/rewrite.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "config/run_options.h"
#include "config/settings.h"
#include "output/export.h"
#include "persist/change_watch.h"
#include "persist/persist_texts.h"
#include "persist/read_state.h"
#include "persist/title_cache.h"
#include "persist/unread_memory.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/dirs.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_texts.h"
#include "screen/console.h"
#include "screen/navigation.h"
#include "store/title_store.h"

namespace rova {
namespace {

constexpr const char* kGaugeRewriting = "ﾛｸﾞﾌｧｲﾙ修正中"_sj;
// Another program holds the log open.
constexpr const char* kFmtBeingWritten = "%s ﾌｧｲﾙは書き込み中なので，修正しません"_sj;

void message_wait(const char* fmt, const std::string& arg) {
    char text[600];
    std::snprintf(text, sizeof text, fmt, name_for_screen(arg).c_str());  // a name, shown
    con_message_wait(text);
}

bool is_item(const TitleRecord* r) { return r->kind < title_kind::deleted_stretch; }

uint64_t place_key(uint16_t file, uint32_t pos) { return (static_cast<uint64_t>(file) << 32) | pos; }

// How many lines each title has: up to the line of the title that starts
// where it ends (the first such record other than itself; 0 when none).
std::unordered_map<TitleRecord*, uint32_t> line_counts() {
    std::unordered_map<uint64_t, std::pair<TitleRecord*, TitleRecord*>> at;
    for (TitleRecord* r = title_store.first_title; r; r = r->next) {
        if (r->kind == title_kind::separator) continue;
        TitleInfo* i = title_info(r);
        auto& e = at[place_key(i->file_no, i->start_pos)];
        if (!e.first) e.first = r;
        else if (!e.second) e.second = r;
    }
    std::unordered_map<TitleRecord*, uint32_t> counts;
    for (TitleRecord* p = title_store.first_title; p; p = p->next) {
        TitleInfo* i = title_info(p);
        const uint32_t line = i->line_no;
        auto it = at.find(place_key(i->file_no, i->end_pos));
        TitleRecord* q = nullptr;
        if (it != at.end()) q = it->second.first != p ? it->second.first : it->second.second;
        uint32_t n = 0;
        if (q) {
            const uint32_t ql = title_info(q)->line_no;
            n = ql > line ? ql - line : 0;
        }
        counts[p] = n;
        if (p->kind == title_kind::end_of_data) break;
    }
    return counts;
}

// The log's own line ends: CR LF unless its first line ends in a bare LF.
bool uses_crlf(const char* path) {
    DosFile f;
    if (!f.open(path, FileMode::read_binary)) return true;
    char buf[8192];
    const std::size_t n = f.read(buf, sizeof buf);
    for (std::size_t k = 0; k < n; ++k)
        if (buf[k] == '\n') return k > 0 && buf[k - 1] == '\r';
    return true;
}

// The backup copy, written whole before it replaces an older backup, with
// the permission bits of the log. false after the failure was reported.
bool copy_file(const char* from, const std::string& to) {
    if (dos_full_path(to.c_str()) == dos_full_path(from)) {
        message_wait(kFmtWriteFailed, to);  // the backup would be the log itself
        return false;
    }
    // Missing directories are made, but no file: a crash before the copy is
    // complete leaves the old backup or none, never an empty one.
    if (!dos_make_parent_dirs(to.c_str())) {
        message_wait(kTextFileOpenFailed, to);
        return false;
    }
    DosFile in;
    ReplaceFile out(to.c_str(), false, from);  // the log's permission bits
    bool ok = in.open(from, FileMode::read_binary) && out.ok();
    static char buf[65536];
    while (ok) {
        const std::size_t n = in.read(buf, sizeof buf);
        if (n == 0) break;
        ok = out.file().write(buf, n);
    }
    if (ok && out.commit()) return true;
    message_wait(kFmtWriteFailed, to);
    return false;
}

// One file of the run being rewritten.
class FileRewrite {
public:
    FileRewrite(int file, const std::unordered_map<TitleRecord*, uint32_t>& counts)
        : file_(file), path_(log_file_path(file)), counts_(counts) {}

    // false: stopped by a failure (reported); the old log is untouched.
    bool run();

private:
    bool open_outputs();
    std::vector<TitleRecord*> log_order() const;
    bool copy_range(TitleRecord* rec, uint32_t from, uint32_t to);
    bool put(const char* piece);
    bool walk();
    bool write_section();
    bool still_the_log_that_was_read(FileStatus* now);
    bool carry_tail();
    void carry_late_tail();
    bool replace_log();
    void fail_back();

    const int file_;
    const std::string path_;
    const std::unordered_map<TitleRecord*, uint32_t>& counts_;
    bool rewriting_ = false;
    bool cache_ = false;
    bool cache_failed_ = false;  // reported already: not tried again
    bool crlf_ = true;
    bool written_ = false;
    std::unique_ptr<ReplaceFile> out_;
    uint64_t out_len_ = 0;
    // The log as it was when the rewrite began, held open: its identity,
    // and how far its bytes are in the new file (the data end of the load,
    // then every tail carried over).
    DosFile orig_;
    FileStatus orig_st_;
    int64_t carried_ = -1;
    // The new section: its records, and the check line made from the new
    // log (the last title's place and the line there).
    std::vector<std::string> records_;
    char check_mark_ = '@';
    uint64_t check_pos_ = 0;
    char check_text_[82] = {};
    bool want_check_text_ = false;
};

bool FileRewrite::put(const char* piece) {
    if (want_check_text_) {
        // The first piece of the new log at check_pos_.
        std::snprintf(check_text_, sizeof check_text_, "%s", piece);
        con_clean_line(check_text_);
        want_check_text_ = false;
    }
    if (!out_->file().puts(piece)) return false;
    const std::size_t n = std::strlen(piece);
    out_len_ += n;
    if (crlf_ && n > 0 && piece[n - 1] == '\n') ++out_len_;
    return true;
}

// Copies the log's bytes [from, to) (to 0: to the end) in pieces as the log
// reader reads them, but unconverted (a log in UTF-8 or EUC-JP stays so):
// NUL, CR and 1Ah dropped; a last piece without a line end gets one.
bool FileRewrite::copy_range(TitleRecord* rec, uint32_t from, uint32_t to) {
    if (title_seek(rec, from) < 0) return true;  // nothing there
    if (want_check_text_ && log_encoding() != TextEncoding::sjis) {
        // The reader checks the text it reads (converted); the log's own
        // bytes are what is copied.
        char text[81];
        if (log_gets(text, sizeof text)) {
            std::snprintf(check_text_, sizeof check_text_, "%s", text);
            con_clean_line(check_text_);
        }
        want_check_text_ = false;
        if (log_seek(from) != 0) return true;
    }
    char buf[81];
    while (to == 0 || log_tell() < to) {
        int n = sizeof buf;
        if (to != 0 && to - log_tell() + 1 < static_cast<uint32_t>(n)) n = static_cast<int>(to - log_tell() + 1);
        if (!log_gets_raw(buf, n)) break;
        const std::size_t len = std::strlen(buf);
        if (len > 0 && buf[len - 1] != '\n' && (log_eof() || (to != 0 && log_tell() >= to))) {
            buf[len] = '\n';
            buf[len + 1] = 0;
        }
        if (!put(buf)) {
            message_wait(kFmtWriteOutFailed, dos_base_name(path_.c_str()));
            return false;
        }
    }
    return true;
}

bool FileRewrite::open_outputs() {
    if (cache_ && begin_cache_update(path_.c_str(), false) != 0) {
        cache_failed_ = true;
        return false;
    }
    crlf_ = uses_crlf(path_.c_str());
    out_ = std::make_unique<ReplaceFile>(path_.c_str(), crlf_);
    if (!out_->ok()) {
        message_wait(kTextFileOpenFailed, dos_base_name(path_.c_str()));
        return false;
    }
    return true;
}

// The records of this file in the order of their bytes in the log. The
// store need not be in that order: the comment tree moves the titles of a
// room visited twice under its first visit. Separators have no bytes and
// are no records of the new log; records that share a start keep their
// order, those without bytes (a header made at its message's line) first.
std::vector<TitleRecord*> FileRewrite::log_order() const {
    struct Place {
        uint32_t start;
        bool empty;
        std::size_t index;
        TitleRecord* rec;
    };
    std::vector<Place> places;
    TitleRecord* end = nullptr;
    std::size_t index = 0;
    for (TitleRecord* r = title_store.first_title; r; r = r->next) {
        if (r->kind == title_kind::separator) continue;
        const TitleInfo* i = title_info(r);
        if (i->file_no != file_) continue;
        if (r->kind == title_kind::end_of_data) {
            end = r;
            break;
        }
        places.push_back({i->start_pos, i->end_pos <= i->start_pos, index++, r});
    }
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        if (a.start != b.start) return a.start < b.start;
        return a.empty && !b.empty;
    });
    std::vector<TitleRecord*> order;
    for (const Place& p : places) order.push_back(p.rec);
    if (end) order.push_back(end);
    return order;
}

// Every record of this file in log order: the designated ones are left out,
// the others copied, and the cache records written with the new places.
bool FileRewrite::walk() {
    TitleStore& s = title_store;
    int32_t left = s.deleted_count;
    const long total = std::max<long>(static_cast<long>(s.last_title->number) - left, 2);
    con_gauge_open(kGaugeRewriting, false);
    con_clear_message_line();

    unread_memory.unread_position = 0;
    bool all_read = true;
    uint32_t next_line = 0;
    uint16_t next_number = 1;
    uint16_t last_header = 0;  // new number of the last area header written
    std::unordered_map<TitleRecord*, uint16_t> new_number;
    bool first = true;
    long passed = 0;
    const std::vector<TitleRecord*> order = log_order();
    // Where the data of the load ends (the end-of-data record's place).
    const uint32_t data_end = !order.empty() && order.back()->kind == title_kind::end_of_data
                                  ? title_info(order.back())->start_pos
                                  : 0;
    // Where the copy of this file's bytes ends: the data end of the load, or,
    // for a file that is not the last of a joined list, its last title's end.
    carried_ = data_end;
    if (order.empty() || order.back()->kind != title_kind::end_of_data) {
        carried_ = 0;
        for (TitleRecord* r : order) carried_ = std::max<int64_t>(carried_, title_info(r)->end_pos);
    }
    for (TitleRecord* r : order) {
        TitleInfo* i = title_info(r);
        const bool at_end = r->kind == title_kind::end_of_data;
        if (first) {
            // What comes before the first title is no title: it stays.
            first = false;
            next_line = i->line_no;
            if (rewriting_ && i->start_pos > 0 && !copy_range(r, 0, i->start_pos)) return false;
            i = title_info(r);
        }
        if (passed++ % 10 == 0) con_gauge_update(passed - 1, total - 1);
        if (r->flags & title_flag::delete_mark) {
            if (r->kind == title_kind::deleted_stretch) r->flags &= static_cast<uint16_t>(~title_flag::delete_mark);
            else title_set_mark(r, title_flag::delete_mark, false);
            --left;
            continue;
        }
        const uint64_t new_start = out_len_;
        if (cache_ && !at_end && r->kind != title_kind::separator) {
            check_pos_ = new_start;
            check_text_[0] = 0;
            want_check_text_ = true;
        }
        // Only a record's own bytes are copied: nothing for one without
        // any, up to the end of the data for one whose end is not known.
        const uint32_t from = i->start_pos;
        const uint32_t to = i->end_pos != 0 ? i->end_pos : (from < data_end ? data_end : from);
        if (rewriting_ && !at_end && to > from) {
            if (!copy_range(r, from, to)) return false;
            if (out_len_ > new_start) written_ = true;
            i = title_info(r);
        }
        if (is_item(r)) {
            if (all_read && (r->flags & title_flag::read)) ++unread_memory.unread_position;
            else all_read = false;
        }
        if (r->kind < 128 && r->kind != title_kind::deleted_stretch && !(r->flags & title_flag::read))
            check_mark_ = '*';
        if (cache_ && r->kind != title_kind::separator) {
            CacheFields f = cache_fields_of(r);
            f.line_no = next_line;
            auto c = counts_.find(r);
            next_line += c != counts_.end() ? c->second : 0;
            f.number = next_number++;
            new_number[r] = f.number;
            // A title belongs to the area header before it in the new log,
            // as a parse puts it: also when its own header was removed, or
            // when the comment tree moved it under an earlier visit of its
            // room. A title that is its own group stays so.
            const bool own = !r->group || r->group == r || title_kind_is_header(r->kind);
            auto g = !own && r->group ? new_number.find(r->group) : new_number.end();
            f.group_number = own ? f.number : last_header ? last_header : g != new_number.end() ? g->second : f.number;
            if (title_kind_is_header(r->kind)) last_header = f.number;
            if (rewriting_) {
                f.start_pos = static_cast<uint32_t>(new_start);
                f.end_pos = static_cast<uint32_t>(at_end ? new_start : out_len_);
            }
            records_.push_back(format_cache_record(f, settings.short_cache_records != 0));
        }
        con_clear_message_line();
    }
    con_gauge_update(total, total);
    if (all_read) unread_memory.unread_position = -unread_memory.unread_position;
    return true;
}

// The check line describes the new log, so that the section is trusted only
// while the log stays as it was written.
bool FileRewrite::write_section() {
    char line[120];
    std::snprintf(line, sizeof line, "%c%" PRIx64 ",%s", check_mark_, check_pos_, check_text_);
    bool ok = write_cache_line(line) == 0;
    for (std::size_t k = 0; ok && k < records_.size(); ++k) ok = write_cache_line(records_[k].c_str()) == 0;
    if (!ok) cache_failed_ = true;
    return ok;
}

// Whether the name still names the file the rewrite began with, and it has
// lost none of the bytes copied. *now: its status.
bool FileRewrite::still_the_log_that_was_read(FileStatus* now) {
    FileStatus by_name;
    if (!orig_.is_open() || !dos_stat(path_.c_str(), &by_name) || !dos_same_file(by_name, orig_st_) ||
        !orig_.status(now) || carried_ < 0 || now->size < carried_) {
        message_wait(kFmtChangedNoRewrite, dos_base_name(path_.c_str()));
        return false;
    }
    return true;
}

// Lines another program appended since the log was read are carried over
// into the new file as they are (a final 1Ah is no text), until the log
// stops growing; the rename follows at once.
bool FileRewrite::carry_tail() {
    static char buf[65536];
    for (int round = 0; round < 1000; ++round) {
        FileStatus now;
        if (!still_the_log_that_was_read(&now)) return false;
        if (now.size == carried_) return true;
        if (!orig_.seek(carried_)) return false;
        int64_t left = now.size - carried_;
        while (left > 0) {
            const std::size_t want = left < static_cast<int64_t>(sizeof buf) ? static_cast<std::size_t>(left) : sizeof buf;
            const std::size_t n = orig_.read(buf, want);
            if (n == 0) break;
            std::size_t keep = n;
            if (static_cast<int64_t>(n) == left && buf[n - 1] == 0x1A) --keep;
            if (keep > 0 && !out_->file().write(buf, keep)) {
                message_wait(kFmtWriteOutFailed, dos_base_name(path_.c_str()));
                return false;
            }
            if (keep > 0) written_ = true;
            carried_ += static_cast<int64_t>(n);
            left -= static_cast<int64_t>(n);
        }
        if (!out_->file().flush()) {
            message_wait(kFmtWriteOutFailed, dos_base_name(path_.c_str()));
            return false;
        }
    }
    message_wait(kFmtChangedNoRewrite, dos_base_name(path_.c_str()));
    return false;
}

// What was appended to the old file between the last look and the rename
// goes after the new file's end.
void FileRewrite::carry_late_tail() {
    FileStatus now;
    if (!orig_.status(&now) || now.size <= carried_ || !orig_.seek(carried_)) return;
    DosFile tail;
    if (!tail.open(path_.c_str(), FileMode::append_binary, OpenCheck::regular)) return;
    static char buf[65536];
    for (int64_t left = now.size - carried_; left > 0;) {
        const std::size_t n = orig_.read(buf, left < static_cast<int64_t>(sizeof buf) ? static_cast<std::size_t>(left) : sizeof buf);
        if (n == 0 || !tail.write(buf, n)) break;
        left -= static_cast<int64_t>(n);
    }
    tail.flush();
}

// The old content goes to its backup first; then the new log takes the old
// one's name in one rename. A log that another program holds open for
// writing is not replaced (its next lines would go to the old file, which
// no longer has the name).
bool FileRewrite::replace_log() {
    if (orig_.is_open() && orig_.written_elsewhere()) {
        message_wait(kFmtBeingWritten, dos_base_name(path_.c_str()));
        return false;
    }
    const std::string backup = backup_name(path_.c_str());
    if (!backup.empty() && !copy_file(path_.c_str(), backup)) return false;
    if (!carry_tail()) return false;
    if (!written_) {
        // Every title was removed (and nothing was appended meanwhile).
        dos_remove(path_.c_str());
        return true;
    }
    if (!out_->commit()) {
        message_wait(kFmtWriteOutFailed, dos_base_name(path_.c_str()));
        return false;
    }
    carry_late_tail();
    return true;
}

// After a failure the log is as it was: its read state is saved the
// ordinary way.
void FileRewrite::fail_back() {
    out_.reset();
    end_cache_update(false);
    if (cache_ && !cache_failed_) write_title_cache_section();
    if (settings.read_tracking_mode == 1 || settings.read_tracking_mode == 2) count_read_prefix();
}

bool FileRewrite::run() {
    const bool several = settings.start_mode >= 8 && log_files.file_count > 1;
    if (several && log_open_file(file_) != 0) return true;  // gone meanwhile: nothing to do

    uint8_t& changed = log_files.file_changed[file_];
    for (TitleRecord* r = title_store.first_title; r; r = r->next) {
        if (r->kind == title_kind::separator || title_info(r)->file_no != file_) continue;
        if (r->flags & title_flag::delete_mark) {
            changed |= 2;
            break;
        }
    }
    rewriting_ = (changed & 2) || list_state.forced_end;
    cache_ = !(run_options.option_flags & 2) && settings.read_tracking_mode >= 3 && changed != 0;
    if (!rewriting_) {
        if (cache_) write_title_cache_section();
        return true;
    }
    // The log itself, held from here to its replacement: what another
    // program appends meanwhile is carried over, a log replaced or cut
    // meanwhile is not rewritten.
    if (orig_.open(path_.c_str(), FileMode::read_binary, OpenCheck::regular)) orig_.status(&orig_st_);
    if (!open_outputs() || !walk()) {
        fail_back();
        log_close();
        return false;
    }
    if (cache_ && written_ && !write_section()) {
        fail_back();
        log_close();
        return false;
    }
    // A full disk shows here at the latest, before anything is replaced.
    if (!out_->file().flush()) {
        message_wait(kFmtWriteOutFailed, dos_base_name(path_.c_str()));
        fail_back();
        log_close();
        return false;
    }
    log_close();
    if (!replace_log()) {
        fail_back();
        log_close();
        return false;
    }
    out_.reset();
    if (!written_) {
        end_cache_update(false);
        if (!(run_options.option_flags & 2) && settings.read_tracking_mode >= 3) drop_cache_section(path_.c_str());
    } else if (cache_) {
        end_cache_update(true);
    }
    if (path_ == log_files.current_log) record_log_time();
    return true;
}

}  // namespace

std::string backup_name(const char* log_path) {
    if (settings.rewrite_in_place) return "";
    if (!settings.backup_dir[0]) return replace_extension(log_path, settings.backup_suffix);
    // The directory is a setting's text; the log's name is the file system's.
    return name_found_from_sjis(settings.backup_dir) + dos_base_name(log_path);
}

int rewrite_log_file() {
    back_to_log_order();
    ensure_titles_loaded(kTitleLimit);
    if (!title_store.first_title) return 0;
    const auto counts = line_counts();
    if (settings.start_mode < 8 || log_files.file_count <= 1) {
        const int f = log_access.cur_file > 0 ? log_access.cur_file : log_files.current_index;
        FileRewrite(f, counts).run();
    } else {
        for (int f = 1; f <= log_files.file_count; ++f)
            if (!FileRewrite(f, counts).run()) break;
    }
    log_close();
    return 1;
}

}  // namespace rova
