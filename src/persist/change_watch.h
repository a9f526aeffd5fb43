// The watch for a log changed by another program: after every child program
// (the shell, user commands, the post editor) the open log is looked at
// again, because the loaded titles point into the file as it was.
//
// The driver records the log's modification time and size right after it
// opens the log (record_log_time); check_log_changed compares the file with
// that record. A rewrite at the exit records the new file itself.
#pragma once

#include <cstdint>

namespace rova {

struct LogWatch {
    bool recorded = false;
    char path[129] = {};   // the log the record is for (log_files.current_log)
    int64_t log_time = 0;  // its modification time then, seconds since 1970
    int64_t log_size = -1; // its length then
};

extern LogWatch log_watch;

// Takes the modification time and size of log_files.current_log now.
void record_log_time();

// Clears the record (the start state of a run; tests use it).
void log_watch_reset();

// True when the record is for the current log and the file is gone or its
// time or size differ from the record. False without a record.
bool log_changed_since_open();

// After a child program: 0 the log is as it was (always 0 when all files of
// the list are loaded together, start mode 8); -1 it was changed: the user
// is told, the read state is saved (the log is never rewritten then) and the
// caller loads the log again; -2 it was deleted: the user is told, its title
// cache section is dropped and the caller ends the viewing.
int check_log_changed();

}  // namespace rova
