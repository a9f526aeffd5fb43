// The log files of the run: the list built from the command line (numbered
// from 1), the one being shown, and a change byte per file.
//
// The driver fills the list at start-up; the reader opens files by number
// (several files are read into one list with start mode 8), the screens show
// the current name, and the exit processing reads the change bytes.
#pragma once

#include <cstdint>

#include "platform/files.h"

namespace rova {

constexpr int kMaxLogFiles = 256;

struct LogFiles {
    char* file_list[kMaxLogFiles + 1] = {};  // far-heap paths, [1]..[file_count]
    int16_t file_count = 0;
    int16_t current_index = 0;               // 1-based, 0 before the first file
    char current_log[129] = {};              // the file being shown, named as given
    char current_base[13] = {};              // display name: its last path element,
                                             // cut to 12 bytes (never opened)
    uint8_t file_changed[kMaxLogFiles + 1] = {};  // bit 0: titles appended, ...
};

extern LogFiles log_files;

// Frees the paths and empties everything.
void log_files_reset();

// The path of file n (1-based): file_list[n], or current_log when the run
// has a single file that was never put in the list.
const char* log_file_path(int n);

// Notes which files the list names (their identity and a name that opens
// them from any directory), once the list is built: a run that enters its
// log directory can still tell its logs from other files.
void log_files_take_identities();
// Whether `st` is one of the listed logs, as it was noted and is still there
// (a disposed log's reused inode is no log of the run).
bool log_files_lists(const FileStatus& st);

// Sets current_log and current_base from a path (base = the text after the
// last '\', '/' or ':', cut to 12 bytes, never inside a double-byte character:
// only a display form, never opened).
void log_files_set_current(const char* path);

}  // namespace rova
