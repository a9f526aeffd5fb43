// The driver's own state for the whole run: where the program started, what
// the command line named, and the flags of the file loop.
//
// The rest of what the driver keeps lives beside the layers that read it:
// the file list and the current log in reader/log_files.h, the run options
// (batch mode, -J, -m/-M) in config/run_options.h, the log directory in
// Settings, the unread memory table in persist/unread_memory.h.
#pragma once

#include <cstdint>

namespace rova {

struct DriverState {
    int16_t saved_drive = 2;      // 0 = A:; there is only C: here
    char saved_dir[256] = {};     // current directory at start, "C:\..."
    int16_t file_arg_count = 0;   // file arguments on the command line
    bool no_file_named = false;   // nothing usable named: the file prompt opens
    int16_t start_lines = 0;      // screen lines at start, restored at the end
    bool console_ready = false;   // con_setup done: errors go to the screen
    bool read_failed = false;     // a log could not be read (exit code of --dump-titles)
    bool messages_to_stderr = false;  // --dump-titles: errors are plain lines on stderr
    int16_t loaded_file_no = 0;   // current_index of the file whose titles are loaded
    int exit_code = 0;            // the first failure of the run (driver_run.h), 0 none
};


extern DriverState driver_state;

// Keeps `code` as the run's exit code unless an earlier failure gave one.
inline void note_exit_code(int code) {
    if (driver_state.exit_code == 0) driver_state.exit_code = code;
}

void driver_state_reset();

}  // namespace rova
