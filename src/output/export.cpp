// Copy, cut-out, print and title output.
#include "output/export.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "output/external_command.h"
#include "output/templates.h"
#include "platform/encoding.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/text.h"
#include "reader/content.h"
#include "reader/dirs.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_texts.h"
#include "screen/console.h"
#include "screen/keyboard.h"
#include "screen/list_actions.h"
#include "store/title_store.h"

namespace rova {

// Writes selected titles, or the list of title texts, to a file or a print job. A command asks for
// a name, opens an OutputFile with open_output_file, hands rendered templates and content lines to
// write(), and closes the file before a print or external command starts. Appended text waits in
// memory until flush() or close(), while a replacement takes the old file's place only in close().
// The selection marks in title_store choose what is written and are cleared along the way.
char after_copy_line_number[24] = "1";



namespace {

// 只今、%sです。
constexpr const char* kAskPrint = "%ld件の内容を印刷しますか"_sj;
constexpr const char* kPromptCount = "%ld件の"_sj;
constexpr const char* kPromptCopy = "ｺﾋﾟｰ先ﾌｧｲﾙ名 = "_sj;
constexpr const char* kPromptCut = "切り出し先ﾌｧｲﾙ名 = "_sj;
constexpr const char* kProgressCopy = "ｺﾋﾟｰ処理中"_sj;
constexpr const char* kProgressCut = "切り出し処理中"_sj;
constexpr const char* kPromptTitleList = "ﾀｲﾄﾙ出力先ﾌｧｲﾙ名 = "_sj;
constexpr const char* kProgressTitleList = "ﾀｲﾄﾙ出力処理中"_sj;

constexpr std::size_t kNameCap = 51;  // 50 characters and the zero

void show_with_name(const char* format, const std::string& name) {
    const std::string shown = name_for_screen(name);
    // The 64 extra bytes are for the fixed text of the format and the final zero; snprintf cuts a
    // message that would be longer.
    std::string msg(shown.size() + 64, '\0');
    std::snprintf(msg.data(), msg.size(), format, shown.c_str());
    con_message_wait(msg.c_str());
}

bool has(const TitleRecord* r, uint16_t flag) { return (r->flags & flag) != 0; }

// Whether the file is a log of the run (the one open, or one of the list):
// writing into it would change the bytes the titles point to, and a batch
// run would then dispose of it.
bool is_a_log_of_the_run(const FileStatus& st) {
    FileStatus l;
    if (log_access.log_stream.is_open() && log_access.log_stream.status(&l) && dos_same_file(l, st)) return true;
    if (dos_stat(log_files.current_log, &l) && dos_same_file(l, st)) return true;
    // The other logs of the run by the identities noted at start-up: their
    // names may be relative to a directory the run has left.
    return log_files_lists(st);
}
bool is_end(const TitleRecord* r) { return r->kind == title_kind::end_of_data; }

bool starts_with_macro(const char* text, char c) { return text[0] == '$' && text[1] == c; }

// The header rule of cut-out and deletion: with read tracking on, a group
// header stays while the title that follows it under it stays.
bool header_stays(TitleRecord* r) {
    if (!settings.read_tracking_mode) return false;
    TitleRecord* n = r->next;
    // The loop in export_titles runs forward and clears a mark only after its title is written, so
    // a following title that is also being cut out still shows as selected here and lets the
    // header go.
    return n && n->group == r && !has(n, title_flag::selected) && !has(n, title_flag::delete_mark);
}

}  // namespace

// ------------------------------------------------------------ output files

OutputFile::OutputFile() = default;
// An early return in a command ends here: an appending file still gets its pending text and a
// replacement without a failure is committed, but the result of close() is lost.
OutputFile::~OutputFile() { close(); }

bool OutputFile::is_open() const { return replace_ ? replace_->ok() : file_.is_open(); }

bool parse_output_encoding(std::string_view name, OutputEncoding* out) {
    TextEncoding e;
    // Setting bit 20h turns ASCII capitals into small letters, so "LOG" and "Log" match as well.
    if (name.size() == 3 && (name[0] | 0x20) == 'l' && (name[1] | 0x20) == 'o' && (name[2] | 0x20) == 'g') {
        *out = OutputEncoding::log;
        return true;
    }
    if (!parse_text_encoding(name, &e)) return false;
    *out = e == TextEncoding::sjis ? OutputEncoding::sjis : e == TextEncoding::utf8 ? OutputEncoding::utf8
                                                                                    : OutputEncoding::euc_jp;
    return true;
}

OutputForm output_form() {
    // The parser leaves e alone when it does not know the name, so this first value is what makes
    // an empty or unknown setting mean the log's own form.
    OutputEncoding e = OutputEncoding::log;
    parse_output_encoding(settings.output_encoding, &e);
    switch (e) {
        case OutputEncoding::sjis: return {TextEncoding::sjis, true};
        case OutputEncoding::utf8: return {TextEncoding::utf8, false};
        case OutputEncoding::euc_jp: return {TextEncoding::euc_jp, false};
        case OutputEncoding::log: break;
    }
    return {log_encoding(), log_access.crlf};
}

bool OutputFile::write(const char* text) {
    DosFile& f = replace_ ? replace_->file() : file_;
    if (!f.is_open()) return false;
    std::string bytes;
    // Conversion comes before the line ends are widened. In all three encodings the byte 0Ah
    // occurs only as a line feed, so the loop can work on single bytes: "ab" and LF become 61 62
    // 0D 0A with crlf set.
    const std::string converted = sjis_to_text(form_.encoding, text);
    bytes.reserve(converted.size() + 8);
    for (char c : converted) {
        if (c == '\n' && form_.crlf) bytes += '\r';
        bytes += c;
    }
    if (!replace_) {
        pending_ += bytes;  // appended as one piece at the next flush
        // Nothing has reached the disk yet: true here means only that no earlier write or flush
        // failed, and a full disk shows at the next flush.
        return !failed_;
    }
    if (!f.write(bytes.data(), bytes.size())) failed_ = true;
    return !failed_;
}

// One append, under the file's lock, at the end as it is now (over an
// end-of-file byte 1Ah): another run appending to the same file waits, so
// pieces never mix or overwrite each other. A piece that cannot be written
// whole is taken back.
bool OutputFile::append_pending() {
    if (pending_.empty()) return true;
    if (!file_.lock()) return false;
    // The size is taken under the lock. Read any earlier, it could be out of date by the time
    // another run has finished its own append.
    FileStatus st;
    bool ok = file_.status(&st);
    int64_t pos = ok ? st.size : 0;
    unsigned char last = 0;
    // In a file of 100 bytes ending in 1Ah, pos becomes 99, and a piece of 10 bytes leaves 109
    // bytes. The size test comes first because an empty file has no last byte to seek to.
    const bool over_eof = ok && pos > 0 && file_.seek(pos - 1) && file_.read(&last, 1) == 1 && last == 0x1A;
    if (over_eof) --pos;
    ok = ok && file_.seek(pos) && file_.write(pending_.data(), pending_.size()) && file_.flush();
    // Truncating to the old size removes what was added, but the first byte of the piece may
    // already have replaced the 1Ah, so that byte is put back separately at its old place.
    if (!ok && st.size >= 0) {
        file_.truncate(st.size);
        if (over_eof && file_.seek(st.size - 1)) file_.write(&last, 1);
        file_.flush();
    }
    file_.unlock();
    // The piece is dropped after a failure too, so that a later close() does not append text that
    // has just been reported as not written.
    pending_.clear();
    return ok;
}

bool OutputFile::flush() {
    DosFile& f = replace_ ? replace_->file() : file_;
    if (!f.is_open()) return false;
    // failed_ stays set until close(), so one failed flush makes every later write and flush
    // report failure and keeps a replacement from being committed.
    if (!(replace_ ? f.flush() : append_pending())) failed_ = true;
    return !failed_;
}

bool OutputFile::close() {
    bool ok = !failed_;
    if (replace_) {
        // Only a complete replacement takes the old file's place.
        if (replace_->ok() && ok) ok = replace_->commit();
        // The commit has to come before this, since reset destroys the replacement object. One
        // that was not committed goes with it.
        replace_.reset();
    } else if (file_.is_open()) {
        // append_pending() stands first on purpose: with ok in front, an earlier failure would
        // skip the call and the waiting text would never be tried.
        ok = append_pending() && ok;
        file_.close();
    }
    // The object can be opened again after this, as open_output_file does with the one it is
    // given, so neither text nor failure may carry over.
    pending_.clear();
    failed_ = false;
    return ok;
}

std::string name_to_offer(const char* answer) { return answer[0] == '>' ? answer + 1 : answer; }

bool open_output_file(const char* name, bool count_lines, OutputFile* out, OutputForm form) {
    // Whatever the object still held is finished first, under its old form and name; only then are
    // the new ones set.
    out->close();
    out->form_ = form;
    const bool replace = name[0] == '>';
    out->name_ = replace ? name + 1 : name;
    const char* path = out->name_.c_str();
    FileStatus st;
    const bool exists = dos_stat(path, &st) && !st.is_dir;
    if (exists && !st.is_regular) {
        show_with_name(kFmtNotPlainFile, out->name_);
        return false;
    }
    // The test is on the file found, not on its name, and applies to appending and replacing
    // alike. It comes before any open for writing.
    if (exists && is_a_log_of_the_run(st)) {
        show_with_name(kFmtIsTheLog, out->name_);
        return false;
    }
    if (!exists) {
        if (count_lines) std::snprintf(after_copy_line_number, sizeof after_copy_line_number, "1");
        // Not truncated: another run may have made the file just now.
        return open_creating_dirs(path, FileMode::update_create_binary, &out->file_);
    }
    // Stays -1 when the file cannot be opened for reading, and the append branch below then
    // refuses it.
    int64_t pos = -1;
    {
        DosFile in;
        if (in.open(path, FileMode::read_text)) {
            if (count_lines) {
                long pieces = 0;
                char buf[300];
                while (in.gets(buf, sizeof buf)) ++pieces;
                // Three lines already in the file give "4", the line at which the new text will
                // start.
                std::snprintf(after_copy_line_number, sizeof after_copy_line_number, "%ld", pieces + 1);
            }
            in.close();
        }
        DosFile bin;
        if (bin.open(path, FileMode::read_binary)) {
            const int64_t size = bin.size();
            pos = size;
            unsigned char last = 0;
            if (size > 0 && bin.seek(size - 1) && bin.read(&last, 1) == 1 && last == 0x1A) pos = size - 1;
        }
    }
    if (replace) {
        out->replace_ = std::make_unique<ReplaceFile>(path, false);
        if (!out->replace_->ok()) {
            // With replace_ empty again, is_open() and write() look at file_, which is closed, so
            // the object counts as not open.
            out->replace_.reset();
            show_with_name(kTextFileOpenFailed, out->name_);
            return false;
        }
        return true;
    }
    if (pos < 0 || !out->file_.open(path, FileMode::update_binary, OpenCheck::regular)) {
        out->file_.close();
        show_with_name(kTextFileOpenFailed, out->name_);
        return false;
    }
    // Each append finds the end (and an end-of-file byte) anew.
    return true;
}

int write_output_line(const char* text, OutputFile& out) {
    if (out.write(text)) return 0;
    show_with_name(kFmtWriteOutFailed, out.name());
    // After this every further write fails at the open test. A replacement is discarded here,
    // because failed_ is still set when close() looks at it.
    out.close();
    return -1;
}

int write_template_line(const Template& t, OutputFile& out, bool ensure_newline) {
    // The two extra bytes leave room for the added line feed and the final zero.
    char buf[kTemplateMax + 2];
    int n = t.render(buf);
    if (n == 0) return 0;
    if (ensure_newline && buf[n - 1] != '\n') {
        buf[n++] = '\n';
        buf[n] = 0;
    }
    if (write_output_line(buf, out) != 0) return -1;
    return n;
}

// ------------------------------------------------------------ after-copy command

namespace {


}  // namespace

std::string build_after_copy_command(const char* name) {
    const char* t = settings.after_copy_command;
    std::string out;
    // The copy window is state shared with the template code. It is opened to the full width
    // before the first macro and again at the end, so a "$(a,b)" here acts on nothing outside this
    // command.
    set_copy_window(0, 80);
    auto add = [&out](const std::string& s) {
        for (char c : s)
            if (out.size() < 255) out += c;
    };
    for (int i = 0; t[i];) {
        if (sjis_pair_at(t, i)) {
            // A two-byte character of the setting goes in whole or not at all, so the limit cannot
            // leave a lone lead byte.
            if (out.size() + 2 <= 255) out.append(t + i, 2);
            i += 2;
            continue;
        }
        if (t[i] != '$') {
            add(std::string(1, t[i]));
            ++i;
            continue;
        }
        const char m = t[i + 1];
        // A "$" at the very end has no macro letter and is dropped; going on would step past the
        // final zero.
        if (!m) break;
        if (m == '(') {
            int j = i + 2;
            auto digits = [&j, t]() {
                int v = -1;
                // Takes two digits at most and gives -1 for none. In "$(123)" a is 12 and the next
                // byte is 3, not the bracket, so the window stays as it was and "3)" is copied as
                // plain text.
                for (int k = 0; k < 2 && t[j] >= '0' && t[j] <= '9'; ++k) v = (v < 0 ? 0 : v * 10) + (t[j++] - '0');
                return v;
            };
            const int a = digits();
            int b = -1;
            bool second = false;
            if (t[j] == ',') {
                ++j;
                second = true;
                b = digits();
            }
            const bool closed = t[j] == ')';
            if (closed) ++j;
            if (closed && a >= 1 && a <= 80) {
                // "$(5)" sets the window 0 to 5 and "$(3,10)" sets 2 to 10. A missing second
                // number is -1 and fails the test, so "$(3,)" changes nothing.
                if (!second) set_copy_window(0, a);
                else if (b > a - 1) set_copy_window(a - 1, b);
            }
            i = j;
            continue;
        }
        if (m == 'f' || m == 'l') {
            char buf[kTemplateMax + 1];
            const std::string v = m == 'f' ? std::string(name) : std::string(after_copy_line_number);
            copy_window(buf, v.c_str());
            const std::string value = buf;
            // The window is applied to the bare name and the quoting comes after it, so that the
            // window counts the characters of the name and not the quotes.
            add(m == 'f' ? shell_word(value) : value);
        } else {
            add(std::string(1, m));
        }
        i += 2;
    }
    set_copy_window(0, 80);
    return out;
}

// ------------------------------------------------------------ export_titles

int export_titles(TitleRecord* current, int kind) {
    TitleStore& s = title_store;
    const bool print = kind == kExportPrint;
    const bool cut = kind == kExportCut;
    bool auto_selected = false;
    // Without a selection the current title is marked for the time of the command, so that the
    // loop below has just one case to handle. A title with no content range, or the end record, is
    // refused.
    if (s.selected_count == 0) {
        TitleInfo* info = title_info(current);
        if (!current || !info || is_end(current) || info->start_pos == info->end_pos) return 0;
        title_set_mark(current, title_flag::selected, true);
        auto_selected = true;
    }
    auto undo_auto = [&] {
        // The mark is tested again because the loop clears it once the title is written.
        if (auto_selected && has(current, title_flag::selected)) title_set_mark(current, title_flag::selected, false);
    };
    auto cancel = [&] {
        undo_auto();
        free_content_lines();
        return 0;
    };
    free_content_lines();

    char name[kNameCap] = {};
    if (print) {
        char q[96];
        std::snprintf(q, sizeof q, kAskPrint, static_cast<long>(s.selected_count));
        if (con_ask_yes_no(q) != 1) return cancel();
    } else {
        char prompt[96];
        std::snprintf(prompt, sizeof prompt, kPromptCount, static_cast<long>(s.selected_count));
        std::strncat(prompt, cut ? kPromptCut : kPromptCopy, sizeof prompt - std::strlen(prompt) - 1);
        sjis_copy_cut(name, settings.cut_default_file, kNameCap - 1);
        if (!list_actions.ask_file_name(prompt, name, sizeof name) || !name[0]) return cancel();
    }
    bool print_after = false;
    char print_name[256] = {};
    const char* target = name;
    // Only the exact name "PRT" counts. A copy to "PRT" leaves print false, so it is written with
    // header and footer like any copy, and only the target and the last step differ.
    if (print || std::strcmp(name, "PRT") == 0) {
        if (!make_print_temp_name(print_name, sizeof print_name)) {
            show_with_name(kTextFileOpenFailed, "PRT");
            return cancel();
        }
        target = print_name;
        print_after = true;
    } else {
        extract_script_variables(current);
    }
    const bool count_lines = template_has_macro(settings.after_copy_command, 'f');
    OutputFile out;
    if (!open_output_file(target, count_lines, &out, output_form())) return cancel();
    show_progress(kind == kExportCopy ? kProgressCopy : kProgressCut, true);

    // Templates are scanned once for the whole command.
    const char* header = settings.copy_header;
    const char* footer = settings.copy_footer;
    enum { kPlain, kGrouped, kRoots } style = kPlain;
    // "$O" writes the header at each change of group, and a header beginning with "$o" is written
    // before each top-level forum message. The second test comes later and wins when both hold. A
    // plain header is written once, or before each title with "$U".
    if (template_has_macro(header, 'O')) style = kGrouped;
    if (starts_with_macro(header, 'o')) style = kRoots;
    const bool header_per_title = template_has_macro(header, 'U');
    const bool footer_per_title = template_has_macro(footer, 'U');
    const Template header_t(header);
    // The two bytes skipped are the "$o" itself, which only chooses the style.
    const Template root_t(style == kRoots ? header + 2 : "");
    const Template footer_t(footer);
    const Template separator_t(settings.print_separator);

    auto write_failure = [&] {
        free_content_lines();
        undo_auto();
        return 1;
    };

    long i = 1;
    // Taken before the loop, because selected_count goes down as the marks are cleared and the
    // gauge needs a fixed total.
    const long total = s.selected_count;
    TitleRecord* previous_group = nullptr;
    bool first_written = true;
    for (TitleRecord* r = s.first_title; r && s.selected_count > 0 && !is_end(r); r = r->next) {
        if (!has(r, title_flag::selected)) continue;
        const int n = load_content(r, 0);
        set_title_values(r);
        if (TitleInfo* g = title_info(r->group)) std::snprintf(current_group_text, sizeof current_group_text, "%s", g->text);
        if (!print && header[0]) {
            bool write = false;
            // For titles of groups A, A, B the header comes before the first and the third.
            // first_written is needed because the first title's group may be null, just like the
            // starting value of previous_group.
            if (style == kGrouped) write = first_written || r->group != previous_group;
            else if (style == kPlain) write = first_written || header_per_title;
            if (write && write_template_line(header_t, out, true) < 0) return write_failure();
        }
        previous_group = r->group;
        first_written = false;
        TitleInfo* info = title_info(r);
        if (n == 0) {
            // A title without content lines is represented by its title text, so it still leaves a
            // line in the file.
            std::string line = std::string(info->text) + "\n";
            if (write_output_line(line.c_str(), out) < 0) return write_failure();
        } else {
            if (style == kRoots && !print && r->kind == title_kind::forum_message && info->depth == 0 &&
                write_template_line(root_t, out, true) < 0)
                return write_failure();
            for (int k = 0; k < n - 1 && content_lines[k]; ++k) {
                if (write_output_line(content_lines[k], out) < 0) return write_failure();
                // Each line is given back as soon as it is written; the call after the loop takes
                // care of what remains.
                free_content_line(k);
            }
            free_content_lines();
        }
        if (print) {
            if (write_template_line(separator_t, out, true) < 0) return write_failure();
        } else if (footer_per_title && footer[0]) {
            if (write_template_line(footer_t, out, true) < 0) return write_failure();
        }
        // What is designated for deletion must be in the file first.
        if (!out.flush()) {
            show_with_name(kFmtWriteOutFailed, out.name());
            out.close();
            return write_failure();
        }
        // Looked at only after the flush, so the output ends with a whole title. The title just
        // written keeps its selected mark and is not designated for deletion.
        if (con_poll_escape()) break;
        con_gauge_update(i, total);
        title_set_mark(r, title_flag::selected, false);
        ++i;
        if (cut && !has(r, title_flag::delete_mark) && !header_stays(r)) title_set_mark(r, title_flag::delete_mark, true);
    }

    con_gauge_update(1, 1);
    if (!print && !footer_per_title && footer[0] && write_template_line(footer_t, out, true) < 0) {
        free_content_lines();
        return 0;
    }
    // For a replacement this is the moment the old file is replaced. It has to come before the
    // print or after-copy command, which would otherwise find the old text or none.
    if (!out.close()) {
        show_with_name(kFmtWriteOutFailed, out.name());
        return write_failure();
    }
    free_content_lines();
    if (print_after) {
        print_file(target);
    } else {
        // The name is remembered only after a complete output, and without its ">": the answer
        // ">a.txt" is offered next time as "a.txt".
        sjis_copy_cut(settings.cut_default_file, name_to_offer(name).c_str(), sizeof settings.cut_default_file - 1);
        if (settings.after_copy_command[0]) {
            const std::string command = build_after_copy_command(name_to_offer(name).c_str());
            run_external_command(command.c_str(), "");
        }
    }
    return 1;
}

// ------------------------------------------------------------ export_title_list

int export_title_list() {
    TitleStore& s = title_store;
    ensure_titles_loaded(kTitleLimit);
    char name[kNameCap] = {};
    sjis_copy_cut(name, settings.title_list_default_file, kNameCap - 1);
    if (!list_actions.ask_file_name(kPromptTitleList, name, sizeof name) || !name[0]) return 0;
    bool print_after = false;
    char print_name[256] = {};
    const char* target = name;
    if (std::strcmp(name, "PRT") == 0) {
        if (!make_print_temp_name(print_name, sizeof print_name)) {
            show_with_name(kTextFileOpenFailed, "PRT");
            return 0;
        }
        target = print_name;
        print_after = true;
    }
    OutputFile out;
    if (!open_output_file(target, false, &out, output_form())) return 0;
    if (settings.title_list_header[0] && write_template_line(Template(settings.title_list_header), out, true) < 0)
        return 0;
    show_progress(kProgressTitleList, true);
    // Noted before the loop, since each written title loses its mark. Asked again inside, the test
    // would turn false after the last selected title and the rest of the view would be written
    // too.
    const bool any_selected = s.selected_count > 0;
    long total = s.last_title ? static_cast<long>(s.last_title->number) - 1 : 0;
    // Keeps the gauge from being given a total of 0 when the list is empty.
    if (total < 1) total = 1;
    long passed = 0;
    for (TitleRecord* r = s.view_first; r && !is_end(r); r = r->next) {
        if (r->number == 0) continue;
        ++passed;
        const bool selected = has(r, title_flag::selected);
        if (!any_selected || selected) {
            std::string line = std::string(title_info(r)->text) + "\n";
            if (write_output_line(line.c_str(), out) < 0) return 1;
            if (selected) title_set_mark(r, title_flag::selected, false);
        }
        // Escape ends the list early but not the command: the lines so far are kept, the file is
        // closed as usual and the name is remembered.
        if (con_poll_escape()) break;
        if (passed % 10 == 0) con_gauge_update(passed, total);
    }
    con_gauge_update(1, 1);
    if (!out.close()) {
        show_with_name(kFmtWriteOutFailed, out.name());
        return 1;
    }
    if (print_after) print_file(target);
    else
        sjis_copy_cut(settings.title_list_default_file, name_to_offer(name).c_str(),
                      sizeof settings.title_list_default_file - 1);
    return 1;
}

}  // namespace rova
