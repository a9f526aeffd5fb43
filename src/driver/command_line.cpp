/*
 * Turns the arguments into settings and then into the numbered list of logs the file loop walks
 * through. Both passes step over the arguments in the same way, a value switch together with its
 * value, and the second also counts the file arguments. build_file_list relies on that count and
 * on the list path, so it must run after the second pass. Names from a list file or from several
 * arguments go through a sorted linked list, whose path strings are then handed over to log_files.
 * A lone name skips that list and goes straight into current_log.
 */
#include "driver/command_line.h"

#include <cstring>

#include "config/run_options.h"
#include "config/settings.h"
#include "driver/driver_messages.h"
#include "driver/driver_state.h"
#include "platform/heap.h"
#include "platform/sjis.h"
#include "platform/text.h"
#include "reader/log_files.h"

namespace rova {


LogFileList log_file_list;

namespace {

// The longest path current_log can hold.
constexpr std::size_t kMaxLogPath = sizeof(LogFiles::current_log) - 1;
// List file lines are read whole; anything longer than a usable path is
// passed over as one line.
constexpr std::size_t kListLineMax = 1024;

// Copies a switch value into a fixed field. A value that does not fit is
// not cut (a cut name could name another file): the field stays empty.
template <std::size_t N>
void set_value(char (&field)[N], const char* value) {
    if (std::strlen(value) < N)
        std::strcpy(field, value);
    else
        field[0] = 0;
}

// Leading blanks and one sign are accepted, and reading stops at the first other character; no
// digits give 0. The mask at each digit keeps n small, so a long number wraps and cannot overflow:
// 70000 becomes 4464, and 40000 comes back as -25536.
int16_t decimal16(const char* p) {
    long n = 0;
    bool neg = false;
    while (*p == ' ') ++p;
    if (*p == '-' || *p == '+') neg = *p++ == '-';
    while (*p >= '0' && *p <= '9') {
        n = (n * 10 + (*p++ - '0')) & 0xFFFF;  // a 16-bit number, as it was
    }
    if (neg) n = -n;
    return static_cast<int16_t>(static_cast<uint16_t>(n & 0xFFFF));
}


// Splits a drive letter off the directory: "c:\LOG" gives log_drive 2 (A is 0) and log_dir "\LOG".
// Without a colon in second place the drive is the one saved at start-up.
void set_log_dir(const char* value) {
    if (value[0] && value[1] == ':') {
        char d = value[0];
        if (d >= 'a' && d <= 'z') d = static_cast<char>(d - 'a' + 'A');
        settings.log_drive = static_cast<int16_t>(d - 'A');
        sjis_copy_cut(settings.log_dir, value + 2, sizeof settings.log_dir - 1);
    } else {
        settings.log_drive = driver_state.saved_drive;
        sjis_copy_cut(settings.log_dir, value, sizeof settings.log_dir - 1);
    }
}

// Does the new file go right after p (true), or does the walk go on?
bool insert_after(const LogFileEntry& p, const FileStatus& st, const char* base, int mode) {
    // Odd modes sort upwards, even ones downwards. From 3 on the file time decides first and the
    // name only breaks ties, so 3 puts the oldest first and 4 the newest. Among equal files an odd
    // mode puts the new one behind the old, an even mode in front.
    const bool odd = mode & 1;
    if (mode >= 3 && st.mtime != p.status.mtime) {
        const bool older = st.mtime < p.status.mtime;
        return odd ? !older : older;
    }
    const bool smaller = compare_log_names(base, p.base) < 0;
    return odd ? !smaller : smaller;
}

}  // namespace

bool is_switch(const char* arg) { return arg[0] == '-' && arg[1] && !arg[2]; }

bool switch_takes_value(const char* arg) {
    // is_switch must come first: it rules out an empty arg[1], which strchr would find as the
    // terminator of the set.
    return is_switch(arg) && std::strchr("lLaADdJ", arg[1]) != nullptr;
}

void command_line_first_pass(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!is_switch(a)) continue;
        if (switch_takes_value(a)) {
            if (i + 1 >= argc) break;  // no value: as if the switch were absent
            // Stepping over the value here keeps a value such as "-o" from being read as a switch
            // of its own.
            const char* value = argv[++i];
            if (a[1] == 'l' || a[1] == 'L') {
                // Levels add up over repeated switches, 1 for -l and 2 for -L, while the path of
                // the last one replaces those before it.
                run_options.script_level = static_cast<int16_t>(run_options.script_level + (a[1] == 'l' ? 1 : 2));
                set_value(run_options.script_path, value);
            }
            continue;
        }
        switch (a[1]) {
            case 'o': case 'O': run_options.batch_mode = 1; break;
            case 'p': case 'P': run_options.batch_mode = 2; break;
            default: break;
        }
    }
}

void command_line_second_pass(int argc, char** argv) {
    driver_state.file_arg_count = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (!is_switch(a)) {
            ++driver_state.file_arg_count;
            continue;
        }
        if (switch_takes_value(a)) {
            if (i + 1 >= argc) break;
            const char* value = argv[++i];
            switch (a[1]) {
                case 'a': case 'A':
                    set_value(run_options.list_path, value);
                    // Set even when the path was too long and stayed empty, so the run still takes
                    // the list file route and not the file arguments.
                    run_options.has_list_path = true;
                    break;
                case 'D': case 'd': set_log_dir(value); break;
                case 'J': run_options.start_msg_no = decimal16(value); break;
                default: break;  // -l/-L: taken in the first pass
            }
            continue;
        }
        switch (a[1]) {
            // The low bit, which asks for a choice of the first file among several, survives: mode
            // 1 becomes 5 with -C and 7 with -c. After -X the bit is 0, so a later -C gives 4.
            case 'C': settings.start_mode = static_cast<int16_t>((settings.start_mode & 1) + 4); break;
            case 'c': settings.start_mode = static_cast<int16_t>((settings.start_mode & 1) + 6); break;
            case 'M': run_options.option_flags |= 2; break;
            case 'm': run_options.option_flags |= 1; break;
            case 'T': case 't': settings.title_split = 1; break;
            case 'X': case 'x': settings.start_mode = 8; break;
            default: break;
        }
    }
    // Tested after the loop because mode 8 may come from the configuration as well as from -X, and
    // a later -C or -c can still undo it.
    if (settings.start_mode >= 8) settings.read_tracking_mode = 0;
}

int check_log_name(const char* name) {
    if (!name[0] || std::strlen(name) > kMaxLogPath) return 0;
    FileStatus st;
    if (!dos_stat(name, &st) || !st.is_regular) return 0;  // a directory, a FIFO, a device
    return st.size == 0 ? -1 : 1;
}

int compare_log_names(const char* a, const char* b) {
    int i = 0, j = 0;
    for (;;) {
        int ca, cb;
        if (sjis_pair_at(a, i)) {
            // A pair weighs as lead * 256 + trail, so it sorts behind every single byte: 82 A0
            // (hex) counts as 33440 and the one-byte kana B1 as 177, though a plain byte
            // comparison would put B1 last.
            ca = static_cast<uint8_t>(a[i]) * 256 + static_cast<uint8_t>(a[i + 1]);
            i += 2;
        } else {
            ca = static_cast<uint8_t>(a[i]);
            // The index stays on the terminator, so the name that ends first keeps giving 0 and
            // sorts before a longer one with the same start.
            if (ca) ++i;
        }
        if (sjis_pair_at(b, j)) {
            cb = static_cast<uint8_t>(b[j]) * 256 + static_cast<uint8_t>(b[j + 1]);
            j += 2;
        } else {
            cb = static_cast<uint8_t>(b[j]);
            if (cb) ++j;
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

int add_log_file(const char* path) {
    const char* base = dos_base_name(path);
    FileStatus st;
    if (!dos_stat(path, &st)) return -2;
    if (st.size == 0) return -3;
    auto* node = static_cast<LogFileEntry*>(far_calloc(sizeof(LogFileEntry)));
    if (!node) return -1;
    node->status = st;
    sjis_copy_cut(node->base, base, sizeof node->base - 1);
    node->path = far_strdup(path);  // a failed copy leaves the path empty

    LogFileList& list = log_file_list;
    // The search runs from the tail backwards. Mode 0 stops there and appends; otherwise, with A
    // and C in mode 1, a new B passes C and lands after A. Running off the front leaves after
    // null, which means the new head.
    LogFileEntry* after = list.tail;
    const int mode = settings.file_list_sort_mode;
    if (mode != 0) {
        while (after && !insert_after(*after, st, node->base, mode)) after = after->prev;
    }
    node->prev = after;
    node->next = after ? after->next : list.head;
    if (node->next)
        node->next->prev = node;
    else
        list.tail = node;
    if (after)
        after->next = node;
    else
        list.head = node;
    ++list.count;
    return 0;
}

void free_log_list() {
    LogFileEntry* p = log_file_list.head;
    while (p) {
        // The link is read before its node is freed.
        LogFileEntry* next = p->next;
        far_free(p->path);
        far_free(p);
        p = next;
    }
    log_file_list = LogFileList{};
}

int move_log_list() {
    int n = 0;
    for (LogFileEntry* p = log_file_list.head; p; p = p->next) {
        // Entries without a path are left out with no gap in the numbering. Those left behind keep
        // their path, and free_log_list frees it with the node.
        if (!p->path || n >= kMaxLogFiles) continue;
        log_files.file_list[++n] = p->path;
        // The string now belongs to file_list; without this, free_log_list would free it while the
        // list still points at it.
        p->path = nullptr;
    }
    free_log_list();
    log_files.file_count = static_cast<int16_t>(n);
    log_files_take_identities();
    if (n == 1) log_files_set_current(log_files.file_list[1]);
    return n;
}

FileListResult build_file_list(int argc, char** argv) {
    const bool batch = run_options.batch_mode != 0;
    const int f = driver_state.file_arg_count;
    driver_state.no_file_named = false;
    free_log_list();

    if (run_options.has_list_path) {
        DosFile in;
        if (!in.open(run_options.list_path, FileMode::read_text)) {
            show_error_wait(kMsgListNotOpened, batch);
            return FileListResult::end;
        }
        static char line[kListLineMax + 1];
        while (log_file_list.count < kMaxLogFiles && in.gets(line, sizeof line)) {
            // A full buffer without a newline means the line goes on; the length test lets a short
            // last line without a newline through. A name of exactly 1024 bytes is passed over
            // too, since its newline no longer fits.
            if (!std::strchr(line, '\n') && std::strlen(line) == kListLineMax) {
                // Too long to name a usable file: pass over the whole line.
                char rest[256];
                while (in.gets(rest, sizeof rest) && !std::strchr(rest, '\n')) {
                }
                continue;
            }
            con_clean_line(line);
            // The name ends at the first blank, so "A.LOG notes" names A.LOG.
            if (char* blank = std::strchr(line, ' ')) *blank = 0;
            if (check_log_name(line) == 1) add_log_file(line);
        }
        if (log_file_list.count == 0) {
            show_error_wait(kMsgNoFiles, batch);
            return FileListResult::end;
        }
        move_log_list();
        return FileListResult::ready;
    }

    // With one name or none, file_list stays unfilled: the loader takes current_log whenever
    // file_count is 1. No name at all leaves no_file_named set, which brings up the file prompt in
    // an interactive run.
    if (f <= 1) {
        log_files.file_count = 1;
        driver_state.no_file_named = true;
        for (int i = 1; f == 1 && i < argc; ++i) {
            if (switch_takes_value(argv[i])) {
                ++i;
                continue;
            }
            if (is_switch(argv[i])) continue;
            // Only a result of 0 counts as no name. An empty file (-1) goes on to the loader, and
            // a name that was not found is still kept in current_log, where the prompt picks it up
            // as its starting text.
            driver_state.no_file_named = check_log_name(argv[i]) == 0;
            log_files_set_current(argv[i]);
            break;
        }
        return FileListResult::ready;
    }

    for (int i = 1; i < argc && log_file_list.count < kMaxLogFiles; ++i) {
        if (switch_takes_value(argv[i])) {
            ++i;
            continue;
        }
        if (is_switch(argv[i])) continue;
        // Among several names, missing and empty files are dropped here without a message; only
        // when none is left is an error shown.
        if (check_log_name(argv[i]) == 1) add_log_file(argv[i]);
    }
    if (log_file_list.count == 0) {
        show_error_wait(kMsgNoFiles, batch);
        // Leaves the state of a run started without a name: a count of 1 lets index 1 pass the
        // bounds check of the file loop, and the flag then leads to an empty prompt.
        log_files.file_count = 1;
        log_files.current_log[0] = 0;
        log_files.current_base[0] = 0;
        driver_state.no_file_named = true;
        return FileListResult::prompt;
    }
    move_log_list();
    return FileListResult::ready;
}

}  // namespace rova
