// Running another program synchronously, as the DOS program did through the
// command processor: the caller hands the terminal back first (the console
// layer's child-program bracket) and takes it again afterwards.
#pragma once

#include <string>
#include <vector>

namespace rova {

// The outcome of a child program.
struct ProcessResult {
    bool started = false;  // false: it could not be run at all
    int exit_code = -1;    // its exit status, or 128 + signal number
};

// Runs `command` with the command processor (/bin/sh -c) and waits for it.
// While it runs, this process ignores SIGINT and SIGQUIT, so Ctrl-C reaches
// only the child; the child starts with the default signal actions (also for
// SIGXFSZ, which ROVA ignores) and inherits no file ROVA holds open.
ProcessResult process_run_shell(const char* command);

// Runs the program argv[0] (searched in PATH) with its arguments, no shell.
ProcessResult process_run(const std::vector<std::string>& argv);

}  // namespace rova
