/*
 * Keeps the run's numbered log paths and the name of the log being shown, plus a private table of
 * file identities that is filled from the finished list and later used to recognise a listed log.
 */
#include "reader/log_files.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/heap.h"
#include "platform/sjis.h"
#include "platform/text.h"

namespace rova {

LogFiles log_files;

namespace {

struct ListedLog {
    FileStatus id;
    std::string path;  // absolute
};
std::vector<ListedLog> g_listed;

}  // namespace

void log_files_take_identities() {
    g_listed.clear();
    for (int n = 1; n <= log_files.file_count; ++n) {
        FileStatus st;
        // Empty slots and files that fail the stat are skipped, so an index in g_listed need not
        // match a file number.
        if (log_files.file_list[n] && dos_stat(log_files.file_list[n], &st))
            g_listed.push_back({st, dos_absolute_path(log_files.file_list[n])});
    }
}

bool log_files_lists(const FileStatus& st) {
    for (const ListedLog& l : g_listed) {
        FileStatus now;
        // The cheap identity comparison comes first; only a match costs a fresh stat of the noted
        // path.
        if (dos_same_file(l.id, st) && dos_stat(l.path.c_str(), &now) && dos_same_file(now, st)) return true;
    }
    return false;
}

void log_files_reset() {
    g_listed.clear();
    for (char*& p : log_files.file_list) {
        far_free(p);
        p = nullptr;
    }
    // Must follow the loop: this assignment overwrites the pointers that own the paths.
    log_files = LogFiles{};
}

const char* log_file_path(int n) {
    if (n >= 1 && n <= log_files.file_count && log_files.file_list[n]) return log_files.file_list[n];
    return log_files.current_log;
}

void log_files_set_current(const char* path) {
    sjis_copy_cut(log_files.current_log, path, sizeof log_files.current_log - 1);
    // The screen form: a UTF-8 name in Shift-JIS, for the messages.
    const std::string base = name_for_screen(dos_base_name(path));
    // "abcdefghijk.log" becomes "abcdefghijk.", 12 bytes plus the terminator.
    sjis_copy_cut(log_files.current_base, base.c_str(), 12);
}

}  // namespace rova
