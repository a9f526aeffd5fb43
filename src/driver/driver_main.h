// The whole run: long options, start-up, the file loop and the end.
#pragma once

namespace rova {

// The exit code of an interactive run on a terminal that cannot show the
// screens (TERM=dumb, an unknown type).
constexpr int kExitUnusableTerminal = 2;

int driver_main(int argc, char** argv);

// When the screens could not start because the terminal cannot show them,
// says why on standard error and returns true.
bool report_unusable_terminal();

}  // namespace rova
