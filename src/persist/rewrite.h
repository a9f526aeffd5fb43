// Rewriting a log without its titles designated for deletion (or, after
// 書終, the whole log with its line ends put in order), at the exit
// processing.
//
// The new log is written under a temporary name in the log's directory and
// renamed over the log only when it is complete; the old content is kept as
// a backup first, as the settings say:
//   修 (rewrite_in_place) set     no backup
//   バ (backup_dir) empty         NAME.SAV beside the log (ｻﾌ, backup_suffix)
//   バ set                        a copy named like the log in that directory
// A log from which every title was removed is deleted (the backup stays).
// With the title cache in use (modes 3 to 5) the log's section is written
// at the same time with the positions of the new file and a check line made
// from the new file (not "**", which would be trusted even after the old
// log is put back), and committed once the new log is in place. Any failure leaves the old
// log untouched and saves the read state as if nothing had been rewritten.
//
// Nothing another program appends to the log is lost: the log is held open
// from the start of the rewrite; just before the rename its name must still
// name that file and it must hold every byte copied, and what it gained
// meanwhile (the lines of a terminal program) is carried over into the new
// file as it is. A log replaced or cut meanwhile is not rewritten, and
// neither is a log that another program holds open for writing: its next
// lines would go to the old file, which by then has no name.
#pragma once

#include <string>

namespace rova {

// The exit step: rewrites the loaded log (with start mode 8 and above every
// file of the list that needs it). 1 when it ran (rewritten, or stopped by a
// failure that was reported); the log file is then closed. Sets
// unread_memory.unread_position for the new file.
int rewrite_log_file();

// Where the backup of a log goes under the current settings ("" with
// rewrite_in_place).
std::string backup_name(const char* log_path);

}  // namespace rova
