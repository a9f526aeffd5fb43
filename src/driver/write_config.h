// rova --write-config [PATH]: the first run's way to a ROVA.CFG, and the
// start-up message that points to it.
#pragma once

#include <string>

namespace rova {

// argv[0] is "--write-config", argv[1] the optional path. Writes the
// commented default configuration (default $XDG_CONFIG_HOME/rova/ROVA.CFG,
// else ~/.config/rova/ROVA.CFG) and never replaces a file. Prints what it
// did; returns the exit code: 0 written, 1 not written (the file exists or
// cannot be made), 2 wrong arguments.
int write_config_main(int argc, char** argv);

// "ROVA.CFGﾌｧｲﾙが見つかりません。" and, on a second line, the path and the
// switch that write one (Shift-JIS), for the start-up when no ROVA.CFG was
// found.
std::string config_not_found_message();

}  // namespace rova
