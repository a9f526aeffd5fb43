// --grep has its own arguments and goes first; every other long option is
// taken out of the arguments before the DOS-style run, which gets the real
// screens and exit processing (tests of the file loop put in their own).
// The program's name is its path from here on (program_path.h).
//
// The run ends as it was asked to: a SIGTERM or SIGHUP that came while the
// screens ran has let the screens unwind and the read state be saved, and
// now ends the process as the signal would have; a terminal that went away
// ends it with kExitTerminalLost.
#include "driver/driver_main.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "driver/grep.h"
#include "driver/long_options.h"
#include "platform/console/termination.h"
#include "platform/program_path.h"
#include "screen/console.h"

namespace rova {
bool report_unusable_terminal() {
    const char* why = con_refusal();
    if (!why) return false;
    std::fprintf(stderr, "rova: %s\n", why);
    return true;
}

int driver_main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--grep") == 0) return grep_main(argc - 1, argv + 1);
    // A bare name is taken as the shell found it, so that the start-up
    // need not search PATH for the program itself.
    static std::string program;
    if (argc > 0 && argv[0]) {
        program = program_path(argv[0]);
        argv[0] = program.data();
    }
    const int code = run_with_long_options(argc, argv);
    if (code == 1 && report_unusable_terminal()) return kExitUnusableTerminal;
    return termination_finish(code);
}

}  // namespace rova
