// The export formats that write one stream (JSON Lines, mbox), the shared
// pieces, and the choice of a format (see archive_export.h).
#include "archive/archive_export.h"

#include <cstring>
#include <functional>
#include <string_view>

#include "archive/archive_load.h"
#include "archive/kinds.h"
#include "archive/mail_text.h"
#include "archive/writers.h"
#include "store/title_store.h"

namespace rova {

// The first message wins: once error_ is set, later calls change nothing. failed() only tests that
// error_ is not empty, so this call is also what stops the loops of the exports.
void ArchiveExport::fail(const std::string& path, const char* what) {
    if (error_.empty()) error_ = utf8_clean(path) + ": " + what;
}

bool ArchiveExport::join_piece(const std::string& path, int) {
    fail(path, "cannot be joined");
    return false;
}

// Names are compared exactly, so "JSONL" is refused. On false *out is left as it was; name must
// not be null, as strcmp reads it.
bool parse_export_format(const char* name, ExportFormat* out) {
    struct Row {
        const char* name;
        ExportFormat format;
    };
    static constexpr Row kFormats[] = {
        {"jsonl", ExportFormat::jsonl},
        {"mbox", ExportFormat::mbox},
        {"maildir", ExportFormat::maildir},
        {"html", ExportFormat::html},
    };
    for (const Row& r : kFormats) {
        if (std::strcmp(name, r.name) == 0) {
            *out = r.format;
            return true;
        }
    }
    return false;
}

bool export_format_is_directory(ExportFormat f) { return f == ExportFormat::maildir || f == ExportFormat::html; }

// ------------------------------------------------------------ shared

ByteOutput::ByteOutput(const char* path, std::FILE* standard_output) {
    if (path && *path) {
        path_ = path;
        file_ = std::make_unique<ReplaceFile>(path);
        ok_ = file_->ok();
    } else {
        path_ = "(standard output)";
        out_ = standard_output;
    }
}

constexpr std::size_t kHeldBytes = std::size_t(1) << 20;

bool ByteOutput::write(std::string_view bytes) {
    if (!ok_) return false;
    // Held bytes go out before the new ones, which keeps the order. With 1,000,000 bytes held,
    // 100,000 more would make 1,100,000, over the limit of 1,048,576, so the held ones are written
    // first and the new ones start the next buffer.
    if (held_.size() + bytes.size() > kHeldBytes && !flush()) return false;
    // A block this large is written directly, without a copy. held_ is empty by now: with even one
    // byte held, the sum above would have passed the limit and been flushed.
    if (bytes.size() >= kHeldBytes) {
        if (file_) ok_ = file_->file().write(bytes.data(), bytes.size());
        else ok_ = std::fwrite(bytes.data(), 1, bytes.size(), out_) == bytes.size();
        return ok_;
    }
    held_.append(bytes);
    return true;
}

bool ByteOutput::flush() {
    if (held_.empty() || !ok_) return ok_;
    if (file_) ok_ = file_->file().write(held_.data(), held_.size());
    else ok_ = std::fwrite(held_.data(), 1, held_.size(), out_) == held_.size();
    held_.clear();
    return ok_;
}

// commit is reached only when all held bytes were written. For the stream, fflush pushes out what
// stdio still holds, and ferror also catches an error left by an earlier write.
bool ByteOutput::finish() {
    if (!ok_ || !flush()) return false;
    if (file_) ok_ = file_->commit();
    else ok_ = std::fflush(out_) == 0 && !std::ferror(out_);
    return ok_;
}

std::string join_path(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

bool ensure_dir(const std::string& dir) {
    FileStatus st;
    if (dos_stat(dir.c_str(), &st)) return st.is_dir;
    if (dos_make_dir(dir.c_str())) return true;
    // Another worker of the run may have made it just now.
    return dos_stat(dir.c_str(), &st) && st.is_dir;
}

// Hands the file to take in blocks of at most 1 MiB, cut at any byte, so a line may be split
// between two calls. The view points into buf, which the next read overwrites, so take must copy
// what it wants to keep. False means either that the file did not open or that take refused; the
// caller has to tell which.
bool for_each_piece_chunk(const std::string& path, const std::function<bool(std::string_view)>& take) {
    DosFile in;
    if (!in.open(path.c_str(), FileMode::read_binary, OpenCheck::regular)) return false;
    std::string buf(1 << 20, '\0');
    for (;;) {
        const std::size_t n = in.read(buf.data(), buf.size());
        if (n == 0) return true;
        if (!take(std::string_view(buf.data(), n))) return false;
    }
}

namespace {

void add_string(std::string& line, const char* name, std::string_view utf8) {
    line += ",\"";
    line += name;
    line += "\":\"";
    line += json_escape(utf8);
    line += '"';
}

// A text field, or null when empty.
void add_text(std::string& line, const char* name, const std::string& sjis) {
    if (sjis.empty()) {
        line += ",\"";
        line += name;
        line += "\":null";
    } else {
        // Converted to UTF-8 before the escaping: in Shift-JIS a second byte may be 0x5C, the
        // backslash, which a bytewise escape would take for a character of its own.
        add_string(line, name, export_text(sjis));
    }
}

void add_number(std::string& line, const char* name, uint64_t v) {
    line += ",\"";
    line += name;
    line += "\":";
    line += std::to_string(v);
}

// A number, or null when it is 0 (no such number).
void add_optional(std::string& line, const char* name, uint64_t v) {
    if (v == 0) {
        line += ",\"";
        line += name;
        line += "\":null";
    } else {
        add_number(line, name, v);
    }
}

std::string iso_date(const MessageDate& d) {
    char b[48];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
    return b;
}

std::string iso_time(const MessageDate& d) {
    char b[48];
    // A negative second means that none was given: 12:00 stays "12:00" and does not become
    // "12:00:00".
    if (d.second >= 0) std::snprintf(b, sizeof b, "%02d:%02d:%02d", d.hour, d.minute, d.second);
    else std::snprintf(b, sizeof b, "%02d:%02d", d.hour, d.minute);
    return b;
}

}  // namespace

// The members format, file and load must stay first and in this order, as renumber_load looks for
// them there. Empty texts and missing numbers become null instead of being left out, so every line
// has the same keys.
std::string json_line(const ArchiveItem& it) {
    std::string line = "{\"format\":" + std::to_string(kJsonlFormatVersion);
    add_string(line, "file", utf8_clean(it.file));
    add_number(line, "load", static_cast<uint64_t>(it.load_no));
    add_number(line, "number", it.number);
    add_number(line, "kind", it.kind);
    add_string(line, "kind_name", kind_name(it.kind));
    add_number(line, "flags", it.flags);
    line += ",\"flag_names\":[";
    bool first = true;
    for_each_flag_name(it.flags, [&](const char* n) {
        if (!first) line += ',';
        first = false;
        line += '"';
        line += n;
        line += '"';
    });
    line += ']';
    add_number(line, "line", it.line_no);
    add_number(line, "start", it.start_pos);
    add_number(line, "end", it.end_pos);
    add_text(line, "id", it.id);
    add_optional(line, "msg_no", it.msg_no);
    add_optional(line, "ref_no", it.ref_no);
    add_number(line, "room_field", it.room_field);
    add_optional(line, "area_kind", it.area.kind);
    if (it.area.kind) add_string(line, "area_kind_name", kind_name(it.area.kind));
    else add_text(line, "area_kind_name", "");
    add_text(line, "area_title", it.area.text);
    add_text(line, "area_id", it.area.id);
    add_text(line, "forum_id", it.area.forum_id);
    add_text(line, "forum_name", it.area.forum_name);
    add_optional(line, "room", static_cast<uint64_t>(it.area.room));
    add_text(line, "room_name", it.area.room_name);
    std::string folder;
    // The parts are joined with dots: FMYS and MES03 give "FMYS.MES03". A dot within an ID has
    // already become "_2E" in folder_atom.
    for (const std::string& c : it.area.folder) folder += (folder.empty() ? "" : ".") + c;
    add_string(line, "folder", folder);
    add_text(line, "author_id", it.author_id);
    add_text(line, "author_name", it.fields.author_name);
    add_text(line, "to_id", it.fields.to_id);
    add_text(line, "to_name", it.fields.to_name);
    // The date and time of the header (its year completed when it had
    // none); for a message also the date its mail carries.
    const bool dated = it.fields.date.valid() || it.message;
    // item() fills it.date for every title, from the log-in or the file if need be. For a title
    // that is no message and has no date in its header, that date is not its own, so null is
    // written.
    if (dated) {
        add_string(line, "date", iso_date(it.date));
        if (it.date.has_time()) add_string(line, "time", iso_time(it.date));
        else add_text(line, "time", "");
        add_string(line, "date_source", date_source_name(it.date_source));
    } else {
        add_text(line, "date", "");
        add_text(line, "time", "");
        add_text(line, "date_source", "");
    }
    add_text(line, "message_id", it.message_id);
    add_text(line, "in_reply_to", it.parent_id);
    add_text(line, "title", it.text);
    add_text(line, "subject", it.message ? it.fields.subject : std::string());
    add_string(line, "content", body_text(it));
    line += "}\n";
    return line;
}

// Appends the line to out with its load number replaced: for load_no 7,
// {"format":1,"file":"A.LOG","load":1,"number":5 becomes
// {"format":1,"file":"A.LOG","load":7,"number":5. A line that does not begin this way is appended
// unchanged.
void renumber_load(std::string_view line, int load_no, std::string& out) {
    // {"format":N,"file":"...","load":1, - the file name is a JSON string,
    // its quotes escaped.
    static constexpr std::string_view kFile = ",\"file\":\"";
    static constexpr std::string_view kLoad = "\",\"load\":";
    std::size_t at = line.find(kFile);
    // With format 1 the match is at 11. The limit keeps it to the head of the line, so that the
    // same bytes further on are not taken for the file name.
    if (at != std::string_view::npos && at < 24) {
        // Finds the closing quote of the name. A backslash and the character after it are skipped
        // together, so an escaped quote does not end the name.
        std::size_t k = at + kFile.size();
        while (k < line.size() && line[k] != '"') k += line[k] == '\\' ? 2 : 1;
        if (k < line.size() && line.substr(k, kLoad.size()) == kLoad) {
            std::size_t digits = k + kLoad.size(), end = digits;
            while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
            if (end > digits) {
                out.append(line.substr(0, digits));
                out += std::to_string(load_no);
                out.append(line.substr(end));
                return;
            }
        }
    }
    out.append(line);
}

namespace {

class JsonlExport : public ArchiveExport {
public:
    JsonlExport(const char* path, std::FILE* out) : out_(path, out) {}
    bool begin() override {
        if (!out_.ok()) fail(out_.path(), "cannot be written");
        return !failed();
    }
    void load(const ArchiveLoad& load) override {
        for (std::size_t i = 0; i < load.size() && !failed(); ++i)
            if (!out_.write(json_line(load.item(i)))) fail(out_.path(), "write failed");
    }
    bool finish() override {
        if (!failed() && !out_.finish()) fail(out_.path(), "write failed");
        return !failed();
    }
    Workers workers() const override { return Workers::pieces; }
    // The worker numbered its load 1: each line gets the run's number.
    bool join_piece(const std::string& path, int load_no) override {
        if (failed()) return false;
        // carry holds the start of a line whose LF is in a later chunk. If one chunk ends in
        // {"format":1,"fi and the next begins with le":"A.LOG", the two are joined before
        // renumber_load sees them, as it would not recognise either half.
        std::string carry, line;
        bool ok = true;
        auto put = [&](std::string_view l) {
            line.clear();
            renumber_load(l, load_no, line);
            ok = out_.write(line);
        };
        const bool read = for_each_piece_chunk(path, [&](std::string_view chunk) {
            std::size_t start = 0;
            while (ok) {
                const std::size_t nl = chunk.find('\n', start);
                if (nl == std::string_view::npos) break;
                if (carry.empty()) {
                    put(chunk.substr(start, nl + 1 - start));
                } else {
                    carry.append(chunk.substr(start, nl + 1 - start));
                    put(carry);
                    carry.clear();
                }
                start = nl + 1;
            }
            carry.append(chunk.substr(start));
            return ok;
        });
        // A piece the worker cut short: its last line as it stands.
        if (read && ok && !carry.empty()) ok = out_.write(carry);
        // ok turns false only when a write failed, and that makes read false too. So ok still true
        // here means that the piece could not be read, and the message names the piece; otherwise
        // it names the output.
        if (!read || !ok) fail(ok ? path : out_.path(), ok ? "cannot be read" : "write failed");
        return !failed();
    }

private:
    ByteOutput out_;
};

// mboxrd: a "From " line before each message, and every body line that
// begins with ">*From " gets one more ">", so that readers can undo it.
std::string mbox_entry(const ArchiveItem& it) {
    // message_text gives the header, an empty line and the body. The header is copied with its
    // last LF (split + 1), the Status line joins it with a new empty line, and the body goes on at
    // split + 2.
    std::string text = message_text(it);
    std::string out = "From " + sender_address(it) + " " + asctime_date(it.date) + "\n";
    const std::size_t split = text.find("\n\n");
    out.append(text, 0, split + 1);
    out += "Status: RO\n\n";
    std::size_t start = split + 2;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // For a last line without LF, end is set to its last character, so that the length end -
        // start + 1 below copies it exactly.
        if (end == std::string::npos) end = text.size() - 1;
        std::size_t k = start;
        while (k < end && text[k] == '>') ++k;
        // "From me" becomes ">From me" and ">From me" becomes ">>From me", while "Fromage" stays
        // as it is. Without the mark a reader could take the line for the start of a message.
        if (text.compare(k, 5, "From ") == 0) out += '>';
        out.append(text, start, end - start + 1);
        start = end + 1;
    }
    out += '\n';
    return out;
}

class MboxExport : public ArchiveExport {
public:
    MboxExport(const char* path, std::FILE* out) : out_(path, out) {}
    bool begin() override {
        if (!out_.ok()) fail(out_.path(), "cannot be written");
        return !failed();
    }
    void load(const ArchiveLoad& load) override {
        for (std::size_t i = 0; i < load.size() && !failed(); ++i) {
            // The kind is tested first because item() reads the content from the log, and other
            // titles can be passed over without that. The second test drops the lines of a list,
            // which item() does not count as messages.
            if (!kind_is_message(load.record(i)->kind)) continue;
            const ArchiveItem it = load.item(i);
            if (!it.message) continue;
            if (!out_.write(mbox_entry(it))) fail(out_.path(), "write failed");
        }
    }
    bool finish() override {
        if (!failed() && !out_.finish()) fail(out_.path(), "write failed");
        return !failed();
    }
    Workers workers() const override { return Workers::pieces; }
    bool join_piece(const std::string& path, int) override {
        if (failed()) return false;
        // An entry holds no load number, so a piece is copied as it is and its chunks may end
        // anywhere. When this fails, out_.ok() tells whether the output or the piece was at fault.
        if (!for_each_piece_chunk(path, [&](std::string_view chunk) { return out_.write(chunk); }))
            fail(out_.ok() ? path : out_.path(), out_.ok() ? "cannot be read" : "write failed");
        return !failed();
    }

private:
    ByteOutput out_;
};

}  // namespace

std::unique_ptr<ArchiveExport> make_archive_export(ExportFormat format, const char* output,
                                                   std::FILE* standard_output) {
    switch (format) {
        case ExportFormat::jsonl: return std::make_unique<JsonlExport>(output, standard_output);
        case ExportFormat::mbox: return std::make_unique<MboxExport>(output, standard_output);
        case ExportFormat::maildir: return make_maildir_export(output);
        case ExportFormat::html: return make_html_export(output);
    }
    return nullptr;
}

}  // namespace rova
