// One run of the program with its DOS-style arguments: start-up, the file
// loop that loads one log after another, and the end of the run.
//
// The same start-up serves --dump-titles, which loads every log of the run
// without a screen and prints the title store of each.
#pragma once

namespace rova {

// argv[0] is the program path; long options have been taken out. Returns
// the exit code: 0, or 1 when an interactive run found no terminal.
int driver_run(int argc, char** argv);

// --dump-titles: the same start-up without a console, then every log of the
// run read whole and its records printed (long_options.h gives the format).
// 0, or 1 when a log could not be read.
int driver_dump_titles(int argc, char** argv);

// The log loaded now, disposed of after a successful batch organization as
// "ﾊﾞｯﾁ" (batch_action) asks: 0 kept, 1 deleted, 2 backed up. Returns 0, or -1
// when the backup could not be made (the log is then kept).
int dispose_organized_log();

}  // namespace rova
