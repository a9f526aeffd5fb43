// Start-up in its fixed order, the file loop, loading one log file (or all
// of them when start mode joins them), the end of the run, and the same
// start-up for --dump-titles.
#include "driver/driver_run.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/run_options.h"
#include "config/script_file.h"
#include "config/settings.h"
#include "driver/batch_jobs.h"
#include "driver/command_line.h"
#include "driver/driver_main.h"
#include "driver/driver_messages.h"
#include "driver/driver_screen.h"
#include "driver/driver_state.h"
#include "driver/long_options.h"
#include "driver/write_config.h"
#include "files/file_selector.h"
#include "files/files_install.h"
#include "output/output_install.h"
#include "output/posts_install.h"
#include "match/fold.h"
#include "output/export.h"
#include "persist/change_watch.h"
#include "persist/organize.h"
#include "persist/organize_install.h"
#include "persist/persist_install.h"
#include "persist/persist_texts.h"
#include "persist/unread_memory.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/hooks.h"
#include "platform/sjis.h"
#include "platform/sjis_text.h"
#include "platform/std_output.h"
#include "platform/text.h"
#include "reader/dirs.h"
#include "reader/log_file.h"
#include "reader/log_files.h"
#include "reader/read_driver.h"
#include "reader/reader_state.h"
#include "screen/console.h"
#include "screen/title_list.h"
#include "store/title_store.h"
#include "views/views_install.h"

namespace rova {
namespace {

// Results of one file beside those of the title list.
constexpr int kToPrompt = -101;   // interactive: the file prompt with an empty name
constexpr int kToBounds = -102;   // current_index has moved: the bounds check decides

constexpr const char* kFmtBatchReading = "%sﾌｧｲﾙのﾛｸﾞを読み込み処理中です。"_sj;

constexpr int kPromptCap = 51;  // the prompt's line-input buffer: 50 bytes

// kFmtWriteFailed (persist_texts.h): a backup that could not be made.
constexpr const char* kFmtCannotDelete = "%sﾌｧｲﾙを削除できません。"_sj;
constexpr const char* kFmtTooManyTitles = "%sﾌｧｲﾙはﾀｲﾄﾙが多すぎて途中までしか読めません。"_sj;
constexpr const char* kFmtShrank = "%sﾌｧｲﾙが読み込み中に短くなりました。"_sj;

void report_on_stderr(const char* format, const char* name);

bool batch() { return run_options.batch_mode != 0; }

// An interactive run: the logs named on the command line that could not be
// read, and whether any log was shown. A run that shows none of them ends
// with each one said on standard error (the screen is gone by then) and
// exit code 1.
std::vector<std::string> g_unreadable_named;
bool g_log_shown = false;

void note_unreadable(const char* name) {
    for (const std::string& n : g_unreadable_named)
        if (n == name) return;
    g_unreadable_named.push_back(name);
}

bool tracking_unread() { return settings.read_tracking_mode == 1 || settings.read_tracking_mode == 2; }

void startup_error_for_config(const char* text, int batch_run) { show_startup_error(text, batch_run != 0); }

std::string fill(const char* format, const char* value) {
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += value;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The encodings of the logs and of the output files, from the switches, the
// environment and ROVA.CFG (driver_run.h says in which order). A value of
// ROVA.CFG that names no encoding is said and not used.
void apply_encodings() {
    if (!encoding_switches.output.empty()) {
        sjis_copy_cut(settings.output_encoding, encoding_switches.output.c_str(), sizeof settings.output_encoding - 1);
    } else if (OutputEncoding o; settings.output_encoding[0] && !parse_output_encoding(settings.output_encoding, &o)) {
        show_startup_error(fill("出力文字コード=%s は使えません (log, sjis, utf-8, euc-jp)。"_sj, settings.output_encoding).c_str(),
                           batch());
        settings.output_encoding[0] = 0;
    }
    if (encoding_switches.log_given) {
        if (encoding_switches.log)
            log_set_forced_encoding(encoding_switches.log);
        else
            log_set_detection_only();
        return;
    }
    std::optional<TextEncoding> log;
    const std::string_view cfg = settings.log_encoding;
    TextEncoding e;
    const bool automatic = cfg.size() == 4 && (cfg[0] | 0x20) == 'a' && (cfg[1] | 0x20) == 'u' &&
                           (cfg[2] | 0x20) == 't' && (cfg[3] | 0x20) == 'o';
    if (!env_log_encoding() && !cfg.empty() && !automatic) {
        if (parse_text_encoding(cfg, &e))
            log = e;
        else
            show_startup_error(fill("文字コード=%s は使えません (auto, sjis, utf-8, euc-jp)。"_sj, settings.log_encoding).c_str(),
                               batch());
    }
    log_set_forced_encoding(log);
}

// The start-up up to the screen: the places, the script, ROVA.CFG and the
// switches. false when the run ends here.
bool start_up(int argc, char** argv) {
    // A run starts from the built-in state of everything it fills.
    settings_reset();
    run_options_reset();
    free_log_list();
    log_files_reset();
    unread_memory_reset();
    driver_state.saved_drive = 2;
    sjis_copy_cut(driver_state.saved_dir, dos_working_dir().c_str(), sizeof driver_state.saved_dir - 1);
    command_line_first_pass(argc, argv);

    // The program's own path: DOS gave it whole; here a bare name was found
    // through PATH.
    std::string program = argc > 0 && argv[0] ? argv[0] : "rova";
    if (program.find('/') == std::string::npos) {
        std::string found = dos_search_path(program.c_str());
        if (!found.empty()) program = found;
    }
    config_path_from_program(program.c_str());

    startup_error_hook = startup_error_for_config;
    if (load_script(batch() ? 1 : 0) != 0) return false;
    switch (load_config(config_path)) {
        case kConfigNotFound: show_startup_error(config_not_found_message().c_str(), batch()); break;
        case kConfigBadVersion: show_startup_error(kMsgConfigVersion, batch()); break;
        default: break;
    }
    // The log directory starts at the directory of the start unless the
    // configuration named one.
    if (!settings.log_dir[0]) {
        settings.log_drive = driver_state.saved_drive;
        sjis_copy_cut(settings.log_dir, driver_state.saved_dir, sizeof settings.log_dir - 1);
    }
    command_line_second_pass(argc, argv);  // also: start mode 8 keeps no read state
    apply_encodings();
    return true;
}

// The start value of the title list, from the file's unread line or the
// title cache mode.
int32_t start_position(int slot) {
    switch (settings.read_tracking_mode) {
        case 3: return -1;
        case 4: return -2;
        case 5: return 0;
        default: return slot >= 0 ? unread_start_value(slot) : 0;
    }
}

void give_titles_back() {
    title_free_all();
    release_titles();
}

// A file that could not be opened or has no titles. Moves to the neighbour in
// the current direction, or says what comes next.
int file_unusable(int direction, bool single) {
    if (single) return batch() ? 0 : kToPrompt;
    log_files.current_index = static_cast<int16_t>(log_files.current_index + direction);
    return kToBounds;
}

// Loading and showing one log file. Returns the title list's result, or
// kToPrompt / kToBounds / 0.
int load_and_show(int direction, const LogHandlers& handlers) {
    if (log_files.file_count > 1) {
        log_files_set_current(log_files.file_list[log_files.current_index]);
    } else {
        // A single file is current_log, whatever the prompt or the list put
        // there; the list's copy would otherwise be opened instead.
        far_free(log_files.file_list[1]);
        log_files.file_list[1] = nullptr;
        std::string name = log_files.current_log;
        log_files_set_current(name.c_str());
    }
    if (!batch()) screen_prepare_file();

    if (log_open_file(log_files.current_index) != 0) {
        const Unreadable reason = why_unreadable(log_files.current_log);
        const char* why = reason == Unreadable::special ? kFmtNotPlainFile : kFmtCannotOpen;
        show_error_wait((fill(why, log_files.current_base) + unreadable_reason_sjis(reason)).c_str(), batch());
        if (!batch()) note_unreadable(log_files.current_log);
        return file_unusable(direction, log_files.file_count == 1);
    }
    record_log_time();  // for the change watch after child programs
    // What a crash left beside the log (a rewrite's temporary file) goes
    // once nobody holds it.
    clean_stale_temporaries_beside(log_files.current_log);
    organize_reset();   // the "organized" mark belongs to one load
    driver_state.loaded_file_no = log_files.current_index;
    title_list_reset();

    if (batch()) {
        std_out(sjis_to_utf8(fill(kFmtBatchReading, name_for_screen(log_files.current_log).c_str())) + "\n");
    } else {
        screen_show_progress(log_files.current_index, log_files.file_count);
    }

    if (title_memory_setup() != 0) {
        log_close();
        show_error_wait(kMsgNoMemory, batch());
        return 0;
    }

    // Every subsystem starts the file from its own start state.
    reader_reset();
    title_list_reset();
    std::memset(log_files.file_changed, 0, sizeof log_files.file_changed);
    if (run_options.script_level) script_clear_text_vars();
    unread_memory.unread_key_path[0] = 0;
    unread_memory.unread_position = 0;

    int slot = -1;
    if (tracking_unread()) slot = find_unread_line(log_files.current_log, true);
    const int16_t index = log_files.current_index;
    if (batch()) {
        read_titles(kTitleLimit, kReadSilent);
    } else if (slot == -1 && settings.start_mode <= 1 && settings.read_tracking_mode < 3) {
        read_titles(screen_line_count(), kReadGauge);  // the rest is read in the background
    } else {
        read_titles(kTitleLimit, kReadGauge);
    }
    log_files.current_index = index;

    if (title_store.title_count == 0) {
        log_close();
        show_error_wait(kMsgNoLogData, batch());
        give_titles_back();
        return file_unusable(direction, log_files.file_count == 1 || settings.start_mode >= 8);
    }

    int r;
    if (!batch()) {
        // A run that is ending shows no further log, and keeps its read
        // state as it was.
        const bool shown = !con_terminating();
        g_log_shown = g_log_shown || shown;
        r = shown ? handlers.title_list(start_position(slot)) : 0;
        log_close();
        if (shown && tracking_unread() && !(run_options.option_flags & 2)) {
            if (update_unread_line(slot) != 0) screen_message(kMsgNoMemory);
        }
    } else {
        // Category files go nowhere else: a log directory that cannot be
        // made or entered keeps the log unorganized (and undisposed).
        int k = 1;
        if (enter_dir_creating(settings.log_drive, name_found_from_sjis(settings.log_dir).c_str()) == 0) {
            k = handlers.organize(run_options.batch_mode - 1);
        } else {
            report_on_stderr(kFmtCannotEnterLogDir, settings.log_dir);
            note_exit_code(kExitNotDisposed);
        }
        leave_dir(driver_state.saved_drive, driver_state.saved_dir);
        log_close();
        if (k == 0 && dispose_organized_log() != 0) note_exit_code(kExitNotDisposed);
        r = -3;
    }
    give_titles_back();
    return r;
}

// The file loop, entered at its bounds check.
void file_loop(const LogHandlers& handlers) {
    enum class Step { bounds, prompt, load };
    Step step = Step::bounds;
    int direction = 1;
    bool prompt_empty = false;
    for (;;) {
        switch (step) {
            case Step::bounds:
                if (log_files.current_index < 1 || log_files.current_index > log_files.file_count) return;
                // Checked at every pass, so a run without a usable name comes
                // back to the prompt when the list asks for the same file again.
                prompt_empty = false;
                step = driver_state.no_file_named && !batch() ? Step::prompt : Step::load;
                break;
            case Step::prompt: {
                if (batch()) return;
                char buf[kPromptCap] = {};
                if (!prompt_empty) sjis_copy_cut(buf, log_files.current_log, kPromptCap - 1);
                if (!files_ask_log_file(buf, sizeof buf)) return;
                log_files_set_current(buf);  // the name as typed or chosen
                direction = 1;
                step = Step::load;
                break;
            }
            case Step::load: {
                const int r = load_and_show(direction, handlers);
                step = Step::bounds;
                if (r == kToPrompt) {
                    prompt_empty = true;
                    step = Step::prompt;
                } else if (r == kToBounds || r == -4) {
                    // current_index is where it must be
                } else if (r == -1) {
                    direction = 1;
                    step = Step::load;  // the name the list put into current_log
                } else if (r == -2) {
                    direction = -1;
                    --log_files.current_index;
                } else if (r == -3) {
                    direction = 1;
                    ++log_files.current_index;
                } else if (r > 0) {
                    direction = 1;
                    log_files.current_index = static_cast<int16_t>(r > kMaxLogFiles ? 0 : r);
                } else {
                    return;  // 0, -5
                }
                break;
            }
        }
    }
}

// The end of the run (the console part only in interactive runs).
void end_of_run() {
    if (!batch()) {
        if (tracking_unread() && unread_memory.loaded) save_unread_memory(name_found_from_sjis(settings.unread_file).c_str());
        screen_end();
    }
    free_log_list();
    log_files_reset();
    unread_memory_reset();
    release_titles();
    script_release();
    release_fold_table();
    settings_reset();  // frees the texts of the configuration
    ui_hooks_reset();
    encoding_switches = {};
    log_set_forced_encoding(std::nullopt);
}

// A failure of a run without a screen, on standard error (standard output
// carries the run's own lines: the records, the progress of a batch run).
void report_on_stderr(const char* format, const char* name) {
    std_errf("rova: %s\n", sjis_to_utf8(fill(format, name_for_screen(name).c_str())).c_str());
}

// --dump-titles: a log that cannot be read, on stderr; a FIFO or a device
// says so.
void report_unreadable(const char* name) { dump_report_unreadable(name); }

bool copy_file(const char* from, const char* to) {
    DosFile in;
    if (!in.open(from, FileMode::read_binary, OpenCheck::regular)) return false;
    ReplaceFile out(to, false, from);  // the backup keeps the log's permission bits
    if (!out.ok()) return false;
    char buf[8192];
    for (;;) {
        std::size_t n = in.read(buf, sizeof buf);
        if (n == 0) break;
        if (!out.file().write(buf, n)) return false;
    }
    return out.commit();
}


}  // namespace

int dispose_organized_log() {
    const char* log = log_files.current_log;
    switch (settings.batch_action) {
        case 1:
            if (dos_remove(log)) return 0;
            report_on_stderr(kFmtCannotDelete, log);
            return -1;
        case 2: break;
        default: return 0;
    }
    if (!settings.backup_dir[0]) {
        // The extension of the name itself; a '.' in a directory is not one.
        std::string name = log;
        const std::size_t base = static_cast<std::size_t>(dos_base_name(log) - log);
        std::size_t dot = name.find('.', base);
        if (dot != std::string::npos) name.resize(dot);
        name += ".";
        name += settings.backup_suffix;
        if (name == log) return 0;
        dos_remove(name.c_str());
        if (!dos_rename(log, name.c_str())) {
            report_on_stderr(kFmtWriteFailed, name.c_str());
            return -1;
        }
        log_files_set_current(name.c_str());
        return 0;
    }
    std::string target = name_found_from_sjis(settings.backup_dir);  // a setting's text
    std::string base = dos_base_name(log);
    if (base.size() > 230) base.resize(230);
    target += base;
    // The log goes only once its copy is complete; a missing backup
    // directory is made, as for the backup of a rewrite.
    if (!dos_make_parent_dirs(target.c_str()) || !copy_file(log, target.c_str())) {
        report_on_stderr(kFmtWriteFailed, target.c_str());
        return -1;
    }
    if (dos_remove(log)) return 0;
    report_on_stderr(kFmtCannotDelete, log);
    return -1;
}

int load_stop_reason(long errors_before) {
    if (ui_errors_reported > errors_before) return kExitNoMemory;
    FileStatus st;
    if (log_is_open() && log_access.log_stream.status(&st) && st.size < static_cast<int64_t>(log_access.log_size))
        return kExitLogShrank;
    const TitleRecord* end = title_store.last_title;
    if (end && end->kind == title_kind::end_of_data) {
        const TitleInfo* i = title_info(const_cast<TitleRecord*>(end));
        if (i && i->file_no == log_access.cur_file && i->start_pos < log_access.log_size) return kExitTitleLimit;
    }
    return 0;
}

EncodingSwitches encoding_switches;

const LogHandlers kProgramHandlers = {title_list_run, organize_log_batch};

void driver_connect_layers() {
    views_install();
    output_install();
    posts_install();
    persist_install();
    organize_install();
    files_install();
}

int driver_run(int argc, char** argv, const LogHandlers& handlers) {
    driver_state_reset();
    g_unreadable_named.clear();
    g_log_shown = false;
    if (!start_up(argc, argv)) {
        end_of_run();
        return 0;
    }
    if (batch()) {
        screen_batch_start();
    } else {
        if (!screen_start()) {
            // A terminal that cannot place the cursor is told apart from no
            // terminal at all.
            const bool unusable = report_unusable_terminal();
            if (!unusable)
                std_errf("rova: no terminal to show the logs on (batch runs: -o, -p; --dump-titles)\n");
            end_of_run();
            return unusable ? kExitUnusableTerminal : 1;
        }
        driver_state.console_ready = true;
    }
    FileListResult list = build_file_list(argc, argv);
    if (list == FileListResult::end || (list == FileListResult::prompt && batch())) {
        end_of_run();
        return 0;
    }
    if (!batch() && !run_options.has_list_path) {
        for (int i = 1; i < argc; ++i) {
            if (switch_takes_value(argv[i])) {
                ++i;
                continue;
            }
            if (!is_switch(argv[i]) && why_unreadable(argv[i]) != Unreadable::none) note_unreadable(argv[i]);
        }
    }
    log_files.current_index = 1;
    if (!batch()) {
        if (tracking_unread() && load_unread_memory(name_found_from_sjis(settings.unread_file).c_str()) != 0)
            show_error_wait(kMsgNoMemory, false);
        if (settings.start_mode < 8 && (settings.start_mode & 1) && log_files.file_count > 1)
            log_files.current_index = static_cast<int16_t>(files_choose_start_file());
    }
    file_loop(handlers);
    end_of_run();
    if (!batch() && !g_log_shown && !g_unreadable_named.empty()) {
        for (const std::string& name : g_unreadable_named) dump_report_unreadable(name.c_str());
        note_exit_code(kExitUnreadable);
    }
    return driver_state.exit_code;
}

int driver_dump_titles(int argc, char** argv) {
    driver_state_reset();
    driver_state.messages_to_stderr = true;
    if (!start_up(argc, argv)) {
        end_of_run();
        return 1;
    }
    run_options.batch_mode = 0;  // -o/-p mean nothing here
    settings.read_tracking_mode = 0;
    if (driver_state.file_arg_count == 0 && !run_options.has_list_path) {
        std_errf("rova: --dump-titles needs a log file\n");
        end_of_run();
        return 2;
    }
    // Every file argument that cannot be read is reported, also among several.
    if (!run_options.has_list_path) {
        for (int i = 1; i < argc; ++i) {
            if (switch_takes_value(argv[i])) {
                ++i;
                continue;
            }
            if (is_switch(argv[i])) continue;
            std::string name = argv[i];
            FileStatus st;
            if (!dos_stat(name.c_str(), &st) || !st.is_regular || !st.readable) {
                report_unreadable(name.c_str());
                driver_state.read_failed = true;
                note_exit_code(kExitUnreadable);
            }
        }
    }
    FileListResult list = build_file_list(argc, argv);
    if (list != FileListResult::ready || driver_state.no_file_named) {
        if (list == FileListResult::ready && !driver_state.read_failed)
            report_unreadable(log_files.current_log);
        end_of_run();
        return kExitUnreadable;
    }
    // An export that workers can share reads its logs in them.
    if (export_in_workers(argc, argv)) {
        const int code = driver_state.exit_code;
        end_of_run();
        return code;
    }
    for (int i = 1; i <= log_files.file_count; ++i) {
        log_files.current_index = static_cast<int16_t>(i);
        if (log_files.file_count > 1) log_files_set_current(log_files.file_list[i]);
        if (log_open_file(i) != 0) {
            report_unreadable(log_files.current_log);
            driver_state.read_failed = true;
            note_exit_code(kExitUnreadable);
            continue;
        }
        clean_stale_temporaries_beside(log_files.current_log);
        if (title_memory_setup() != 0) {
            log_close();
            show_error_wait(kMsgNoMemory, true);
            note_exit_code(kExitNoMemory);
            break;
        }
        reader_reset();
        title_list_reset();
        std::memset(log_files.file_changed, 0, sizeof log_files.file_changed);
        if (run_options.script_level) script_clear_text_vars();
        const long errors_before = ui_errors_reported;
        read_titles(kTitleLimit, kReadSilent);
        // A load that stopped before the end of the log prints what it
        // holds, and says why (memory has said so itself).
        const int stopped = load_stop_reason(errors_before);
        if (stopped == kExitTitleLimit) report_on_stderr(kFmtTooManyTitles, log_files.current_log);
        if (stopped == kExitLogShrank) report_on_stderr(kFmtShrank, log_files.current_log);
        if (stopped) note_exit_code(stopped);
        log_close();
        dump_title_store(stdout);
        give_titles_back();
        if (settings.start_mode >= 8) break;  // one load held every file
    }
    std::fflush(stdout);
    const int code = driver_state.exit_code;
    end_of_run();
    return code;
}

}  // namespace rova
