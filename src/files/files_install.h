// Puts the file selector, the log file chooser and the shell into the hooks
// through which the screens call them, and offers the driver its two.
#pragma once

#include <cstddef>

namespace rova {

// list_actions.ask_file_name (the file-name prompt with the directory
// listing), list_actions.choose_log_file (ﾌｧｲﾙ# over several files) and
// list_actions.dos_shell.
void files_install();

// For the driver: the file chooser at start-up (1..file_count, 0 to end)
// and the log file prompt "ﾛｸﾞﾌｧｲﾙ名 = " (false for ESC).
int files_choose_start_file();
bool files_ask_log_file(char* buf, std::size_t cap);

}  // namespace rova
