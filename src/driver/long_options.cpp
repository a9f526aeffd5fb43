/*
 * Turns the command line into one run: help, version, configuration writing, title dump, export or
 * the normal program. run_with_long_options takes out the long options and passes the remaining
 * arguments on to the driver with a closing null. An export shares the path of the title dump:
 * run_export parks its object in g_export, and dump_title_store then feeds each load to that
 * object instead of printing. The rest checks encoding values and explains why a log cannot be
 * read. Option values are kept as pointers into argv while they are parsed, so argv must outlive
 * the run.
 */
#include "driver/long_options.h"

#include <charconv>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archive_export.h"
#include "archive/archive_load.h"
#include "config/version.h"
#include "driver/batch_jobs.h"
#include "driver/command_line.h"
#include "driver/driver_messages.h"
#include "driver/driver_run.h"
#include "driver/write_config.h"
#include "output/export.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/sjis_text.h"
#include "platform/std_output.h"
#include "reader/log_file.h"
#include "store/title_store.h"

namespace rova {
namespace {

// Written by fputs without conversion or formatting, so a percent sign needs no doubling here. The
// option loop in run_with_long_options does not read this text: a new or changed option has to be
// entered in both places.
constexpr char kHelp[] =
    "使い方: rova [スイッチ...] [ログファイル...]\n"
    "        rova --dump-titles [スイッチ...] ログファイル...\n"
    "        rova --grep [--jobs=N] パターン ログファイル...\n"
    "        rova --export 形式 [--output 出力先] [--jobs=N] [スイッチ...] ログファイル...\n"
    "Usage:  rova [switches...] [log files...]\n"
    "\n"
    "スイッチ / switches:\n"
    "  -l FILE     スクリプトの規則だけでログを読む (script file: its rules only)\n"
    "  -L FILE     スクリプトの規則を先に、合わない行は組み込みの認識で (script rules first,\n"
    "              then the built-in recognizers; -l と -L の両方: 組み込みだけ / both: built-in only)\n"
    "  -o, -O      大分類でログを整理する (batch: organize by major class)\n"
    "  -p, -P      詳細分類でログを整理する (batch: organize by detailed class)\n"
    "  -a, -A FILE ログファイルのリストを読む (list file of log names)\n"
    "  -D, -d DIR  ログディレクトリ (log directory; category files go there)\n"
    "  -J NUMBER   その発言番号のタイトルから始める (start at this message number)\n"
    "  -C          コメントツリーで始める (start in the comment tree)\n"
    "  -c          コメントツリー+IDで始める (comment tree with ID)\n"
    "  -X, -x      全ログファイルを一つの一覧にする (join all log files)\n"
    "  -M          既読状態を保存しない (do not save the read state)\n"
    "  -m          タイトルキャッシュを使わない (do not load from the title cache)\n"
    "  -T, -t      タイトル一覧のページもタイトルにする (title-list pages become titles)\n"
    "\n"
    "長いオプション / long options:\n"
    "  --help                 この説明 (this text)\n"
    "  --version              版数 (version)\n"
    "  --dump-titles LOG...   タイトルを TAB 区切りで出力 (print the title store)\n"
    "  --grep PATTERN LOG...  パターンを含む行を出力 (print matching lines)\n"
    "  --grep --jobs=N ...    N 個のワーカーで検索 (N workers; also ROVA_GREP_JOBS)\n"
    "  --grep --log-encoding=ENC ...  ログの文字コードを決めて検索 (force the log encoding)\n"
    "  --export FORMAT LOG... 書き出す (export): jsonl, mbox (標準出力 / to stdout),\n"
    "                         maildir, html (--output のディレクトリ / into the directory)\n"
    "  --output PATH          --export の出力先 (file or directory of --export)\n"
    "  --log-encoding=ENC     ログの文字コード: sjis, utf-8, euc-jp, auto (判定) (log encoding;\n"
    "                         also ROVA_LOG_ENCODING, ROVA.CFG 文字コード)\n"
    "  --output-encoding=ENC  コピー・出力ファイルの文字コード: log (ログと同じ), sjis (CR LF),\n"
    "                         utf-8, euc-jp (LF) (output files; ROVA.CFG 出力文字コード)\n"
    "  --jobs=N               --export を N 個のワーカーで (N workers; also ROVA_JOBS)\n"
    "  --write-config [PATH]  既定の設定ファイルを書く。上書きはしない (write the commented\n"
    "                         default ROVA.CFG, default ~/.config/rova/ROVA.CFG; never overwrites)\n"
    "\n"
    "終了コード / exit codes:\n"
    "  0  正常 (ok)\n"
    "  1  読めないログ、書けない出力 (--dump-titles, --export: a log could not be read,\n"
    "     the output could not be written)\n"
    "  2  誤ったオプション、ログの指定がない、カーソルを置けない端末 (bad option, no log\n"
    "     named, a terminal that cannot place the cursor)\n"
    "  3  メモリ不足で途中まで (--dump-titles, --export: out of memory, the load stopped)\n"
    "  4  ﾀｲﾄﾙ数の上限 (9999) で途中まで (the 9999-title limit stopped the load)\n"
    "  5  読み込み中にログが短くなった (the log shrank while it was read)\n"
    "  6  ﾊﾞｯﾁ: ログを始末できない (batch: a log could not be deleted or backed up)\n"
    "  129 端末がなくなった、143 SIGTERM (ended from outside; the read state is saved)\n"
    "  --grep: 0 見つかった (found), 1 見つからない (none), 2 エラー (error)\n";

// Field text for the dump: UTF-8, and never a TAB or line end that would
// break the line.
std::string field(const char* sjis, std::size_t max) {
    // The search stops at max because a field that fills its array has no terminating zero; then
    // all max bytes are taken.
    const char* zero = static_cast<const char*>(std::memchr(sjis, 0, max));
    std::string raw(sjis, zero ? static_cast<std::size_t>(zero - sjis) : max);
    // Replacing single bytes before the conversion cannot split a character: TAB, LF and CR lie
    // below 40h, where Shift-JIS trail bytes begin.
    for (char& c : raw)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return sjis_to_utf8(raw);
}

// The export of an --export run. It rides on the start-up and the file loop
// of --dump-titles: each load is handed to it in place of the dump.
struct ExportRun {
    // Not owned: run_export holds the object and clears this pointer before the object goes. Null
    // means that dump_title_store prints the dump.
    ArchiveExport* out = nullptr;
    // Loads handed over so far; the first one gets number 1.
    int loads = 0;
};
// A global because dump_title_store receives only the output stream and has no other way to learn
// of the export.
ExportRun g_export;

// True when the arguments name a log (a file argument or a list file).
bool names_a_log(const std::vector<char*>& args) {
    // Starts at 1 to pass over the program name. With "-l rules" the value is skipped, so the
    // result is false; "-a list" gives true at once, without the list being opened.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (switch_takes_value(args[i])) {
            // A list switch as the last argument has no file after it and so names no log.
            if (i + 1 < args.size() && (args[i][1] == 'a' || args[i][1] == 'A')) return true;
            ++i;
            continue;
        }
        if (!is_switch(args[i])) return true;
    }
    return false;
}

}  // namespace

// Checks and stores one encoding value; log selects which of the two switches is meant. A null
// value stands for a switch that came without one. On failure the message is already printed and
// the stored settings are unchanged.
bool set_encoding_switch(bool log, const char* value) {
    const char* name = log ? "--log-encoding" : "--output-encoding";
    if (!value) {
        std_errf("rova: %s needs a value\n", name);
        return false;
    }
    if (log) {
        TextEncoding e;
        if (std::strcmp(value, "auto") == 0) {
            // "auto" is recorded as given but with no encoding, which keeps it distinct from the
            // switch being absent, where log_given stays false.
            encoding_switches.log_given = true;
            encoding_switches.log.reset();
            return true;
        }
        if (parse_text_encoding(value, &e)) {
            encoding_switches.log_given = true;
            encoding_switches.log = e;
            return true;
        }
        std_errf("rova: %s=%s: use sjis, utf-8, euc-jp or auto\n", name, value);
        return false;
    }
    // Parsed only to reject a bad value; the setting receives the value as given, not the parsed
    // result.
    OutputEncoding o;
    if (parse_output_encoding(value, &o)) {
        encoding_switches.output = value;
        return true;
    }
    std_errf("rova: %s=%s: use log, sjis, utf-8 or euc-jp\n", name, value);
    return false;
}

namespace {

// Gives 2 for a bad command line, 1 when the export cannot begin, and otherwise the code of the
// load. The argument checks all come before begin(), so a mistyped command does not start an
// export.
int run_export(const char* format_name, const char* output, std::vector<char*>& rest) {
    ExportFormat format;
    if (!format_name || !parse_export_format(format_name, &format)) {
        std_errf("rova: --export needs a format: jsonl, mbox, maildir or html\n");
        return 2;
    }
    if (export_format_is_directory(format) && (!output || !*output)) {
        std_errf("rova: --export %s needs --output DIRECTORY\n", format_name);
        return 2;
    }
    // Has to run before the closing null is appended to rest, since it looks at each element as a
    // string.
    if (!names_a_log(rest)) {
        std_errf("rova: --export needs a log file\n");
        return 2;
    }
    std::unique_ptr<ArchiveExport> out = make_archive_export(format, output, stdout);
    if (!out->begin()) {
        std_errf("rova: %s\n", out->error().c_str());
        return 1;
    }
    // Set before the load starts: from here on dump_title_store exports instead of printing.
    g_export = {out.get(), 0};
    set_export_for_workers(out.get(), format_name, output);
    // The null ends the list as in argv and is left out of the count passed on, hence the size
    // less one.
    rest.push_back(nullptr);
    int code = driver_dump_titles(static_cast<int>(rest.size()) - 1, rest.data());
    // Both borrowed pointers are withdrawn as soon as the load returns, so neither is left behind
    // when the export object is destroyed at the end of this function.
    set_export_for_workers(nullptr, nullptr, nullptr);
    g_export = {};
    // Finished even when the load stopped early. A failure here changes only a code of 0: a load
    // that ended with 4 still returns 4, though the message is printed.
    if (!out->finish()) {
        std_errf("rova: %s\n", out->error().c_str());
        if (code == 0) code = 1;
    }
    return code;
}

}  // namespace

void print_help(std::FILE* out) { std::fputs(kHelp, out); }

void print_version(std::FILE* out) { std::fputs("ROVA " ROVA_VERSION "\n", out); }

// The first obstacle found is the answer, so the order matters. A directory is tested before
// is_regular because it is not a regular file either and would be reported as special. Any failure
// of dos_stat counts as missing.
Unreadable why_unreadable(const char* path) {
    FileStatus st;
    if (!path || !path[0] || !dos_stat(path, &st)) return Unreadable::missing;
    if (st.is_dir) return Unreadable::directory;
    if (!st.is_regular) return Unreadable::special;
    if (!st.readable) return Unreadable::no_permission;
    return Unreadable::none;
}

std::string unreadable_line(const char* name) {
    const Unreadable why = why_unreadable(name);
    // The name is a path as the shell gave it: only the message is converted.
    std::string format = sjis_to_utf8(why == Unreadable::special ? kFmtNotPlainFile : kFmtCannotOpen);
    // Inserted as text after the conversion, so the bytes of the name reach the message unchanged
    // and a percent sign in it has no effect.
    format.replace(format.find("%s"), 2, name);
    static const char* const kReasons[] = {"cannot be opened", "not found", "permission denied", "a directory",
                                           "not a regular file"};
    // The enum value is the index into kReasons, so the order of those texts must follow the order
    // of the enumerators.
    return "rova: " + format + " (" + kReasons[static_cast<int>(why)] + ")\n";
}

// The line passes through "%s" because it contains a file name, which could hold percent signs of
// its own.
void dump_report_unreadable(const char* name) { std_errf("%s", unreadable_line(name).c_str()); }

// The result is never null: reasons without a text here, such as special, give an empty string
// that can be appended as it is.
const char* unreadable_reason_sjis(Unreadable why) {
    switch (why) {
        case Unreadable::missing: return "(見つかりません)"_sj;
        case Unreadable::no_permission: return "(読む権限がありません)"_sj;
        case Unreadable::directory: return "(ディレクトリです)"_sj;
        default: return "";
    }
}

namespace {

// Appends the number and the TAB that ends its column. A uint32_t has at most 10 digits, so the
// buffer suffices and the error code of to_chars needs no test.
void append_decimal(std::string& line, uint32_t v) {
    char digits[16];
    const auto res = std::to_chars(digits, digits + sizeof digits, v);
    line.append(digits, res.ptr);
    line.push_back('\t');
}

// Four hex digits at least (lower case), as "%04x".
void append_hex4(std::string& line, uint32_t v) {
    char digits[16];
    const auto res = std::to_chars(digits, digits + sizeof digits, v, 16);
    // Pads short values only: 1fh has two digits and becomes 001f, while 12345h keeps all five.
    for (auto n = res.ptr - digits; n < 4; ++n) line.push_back('0');
    line.append(digits, res.ptr);
    line.push_back('\t');
}

}  // namespace

// Each record's line is put together in one string and written at once:
// formatting eleven fields through printf cost more than the rest of the
// line (this runs for every title of a load).
void dump_title_store(std::FILE* out) {
    // An export takes over the load completely, and nothing is written to out here. Once the
    // export has failed, later loads are neither counted nor passed to it, but the log is still
    // closed.
    if (g_export.out) {
        if (!g_export.out->failed()) g_export.out->load(ArchiveLoad(++g_export.loads));
        log_close();  // the export read the titles' text from the log
        return;
    }
    // Kept outside the loop so that its memory is reused: clear() leaves the capacity in place.
    std::string line;
    line.reserve(512);
    for (TitleRecord* rec = title_store.first_title; rec; rec = rec->next) {
        const TitleInfo* info = title_info(rec);
        // A record whose information cannot be had gets no line at all, so there may be fewer
        // lines than records.
        if (!info) continue;
        line.clear();
        append_decimal(line, rec->number);
        append_decimal(line, rec->kind);
        append_hex4(line, rec->flags);
        append_decimal(line, info->line_no);
        append_decimal(line, info->start_pos);
        append_decimal(line, info->end_pos);
        // Unlike the number helpers, field() adds no TAB, so the column is ended separately; the
        // text at the end of the line is followed by LF instead.
        line += field(info->id, sizeof info->id);
        line.push_back('\t');
        append_decimal(line, info->msg_no);
        append_decimal(line, info->ref_no);
        append_decimal(line, info->room);
        line += field(info->text, sizeof info->text);
        line.push_back('\n');
        std::fwrite(line.data(), 1, line.size(), out);
        // The store's own last record ends the walk, whatever its next pointer holds.
        if (rec == title_store.last_title) break;
    }
}

// Arguments are handled from left to right, and the first bad one ends the run with 2 before any
// log is loaded.
int run_with_long_options(int argc, char** argv, const LogHandlers& handlers) {
    driver_connect_layers();
    // These settings live outside this function, so they are reset first; otherwise a second call
    // would inherit the switches of the one before.
    encoding_switches = {};
    set_jobs_option(0);
    std::vector<char*> rest;
    rest.push_back(argc > 0 ? argv[0] : const_cast<char*>("rova"));
    bool dump = false;
    const char* export_format = nullptr;
    const char* output = nullptr;
    bool exporting = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // Short switches, their values and file names are passed on in their order without being
        // checked here.
        if (std::strncmp(a, "--", 2) != 0) {
            rest.push_back(argv[i]);
            continue;
        }
        // Takes effect at once: arguments after it are not looked at, but a bad option before it
        // has already ended the run.
        if (std::strcmp(a, "--help") == 0) {
            print_help(stdout);
            return 0;
        }
        if (std::strcmp(a, "--version") == 0) {
            print_version(stdout);
            return 0;
        }
        // The remaining arguments go along with the option itself in the place of argv[0].
        if (std::strcmp(a, "--write-config") == 0) return write_config_main(argc - i, argv + i);
        if (std::strcmp(a, "--dump-titles") == 0) {
            dump = true;
            continue;
        }
        if (std::strcmp(a, "--export") == 0 || std::strcmp(a, "--output") == 0) {
            // The two names differ at the third character, which is enough after the full
            // comparisons above. When an option is repeated, its last value counts.
            const bool is_export = a[2] == 'e';
            if (i + 1 >= argc) {
                std_errf("rova: %s needs a value\n", a);
                return 2;
            }
            (is_export ? export_format : output) = argv[++i];
            exporting = exporting || is_export;
            continue;
        }
        if (std::strncmp(a, "--export=", 9) == 0) {
            export_format = a + 9;
            exporting = true;
            continue;
        }
        if (std::strncmp(a, "--output=", 9) == 0) {
            output = a + 9;
            continue;
        }
        // Only the beginning is compared here; the character after the name decides. "=" gives the
        // value in the same argument, the end of the string takes the next argument, and anything
        // else, as in "--log-encodings", is an unknown option. With no next argument the value
        // stays null, and set_encoding_switch reports it.
        if (std::strncmp(a, "--log-encoding", 14) == 0 || std::strncmp(a, "--output-encoding", 17) == 0) {
            const bool is_log = a[2] == 'l';
            const std::size_t n = is_log ? 14 : 17;
            const char* value = nullptr;
            if (a[n] == '=') {
                value = a + n + 1;
            } else if (a[n] == 0 && i + 1 < argc) {
                value = argv[++i];
            } else if (a[n] != 0) {
                std_errf("rova: unknown option %s (rova --help)\n", a);
                return 2;
            }
            if (!set_encoding_switch(is_log, value)) return 2;
            continue;
        }
        // Only the form with "=" is taken; "--jobs 4" ends below as an unknown option.
        if (std::strncmp(a, "--jobs=", 7) == 0) {
            const int jobs = parse_jobs(a + 7);
            if (jobs == 0) {
                std_errf("rova: --jobs needs a number of 1 or more\n");
                return 2;
            }
            set_jobs_option(jobs);
            continue;
        }
        if (std::strcmp(a, "--grep") == 0) {
            std_errf("rova: --grep must be the first argument\n");
            return 2;
        }
        std_errf("rova: unknown option %s (rova --help)\n", a);
        return 2;
    }
    // Comes before the choice at the end, so an export wins when --dump-titles is given too.
    if (exporting) return run_export(export_format, output, rest);
    // Tested after the loop so that --output may stand before or after --export.
    if (output) {
        std_errf("rova: --output goes with --export\n");
        return 2;
    }
    rest.push_back(nullptr);
    const int n = static_cast<int>(rest.size()) - 1;
    return dump ? driver_dump_titles(n, rest.data()) : driver_run(n, rest.data(), handlers);
}

}  // namespace rova
