// The log file chooser: the run's log files in a window with their size,
// date and read state, to pick one by number. The driver shows it at start
// (start modes 1, 3, 5, 7 with several files) and the title list for ﾌｧｲﾙ#
// when several files make up the run.
#pragma once

#include <string>

#include "platform/sjis_text.h"

namespace rova {

inline constexpr const char* kChooserTitle = "ﾛｸﾞﾌｧｲﾙを選択してください"_sj;

// The chooser's line of file n (1-based): number, read-state mark, name,
// size, date and attributes, or "### deleted ###" for a file that is gone;
// 52 columns, the name in its screen form, keeping its case.
std::string file_list_line(int n);

// The window with the cursor on file `current`, on the page that holds it.
// The number chosen (1 to file_count), or 0 for ESC. The window stays on
// the screen: the caller draws its own screen again.
int choose_from_file_list(int current);

// For the driver's start-up: the chooser from file 1.
int choose_start_file();

// For ﾌｧｲﾙ#: the chooser from the file of the title under the cursor (the
// current file when there is none).
int choose_log_file();

}  // namespace rova
