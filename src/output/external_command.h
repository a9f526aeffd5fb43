// Other programs run with the screen handed over, and printing.
//
// run_external_command is the one routine through which ROVA runs a command
// line while the user sees the plain terminal: the print command, the
// after-copy command, the editor and the shell. It gives the terminal back
// (console set-up undone, the line count of program start, cursor on),
// prints the message, runs the command through the command processor
// (/bin/sh -c) and waits, then takes the terminal again, goes back to the
// directory it was started from and restores the configured line count.
// The caller redraws its screen and runs the change watch afterwards.
//
// Printing writes into a temporary file "$PRxxxxxx" in the temporary
// directory (TMP, else TMPDIR, else /tmp) and runs the print command
// (settings.print_command, built-in "lpr") on it. The
// files stay while the run lasts (a spooler may read them later) and are
// removed at the end by remove_print_files, directly and not by a shell.
#pragma once

#include <cstddef>
#include <string>

#include "platform/sjis_text.h"

namespace rova {

inline constexpr const char* kMsgNoMemoryForCommand = "ﾒﾓﾘ不足でｺﾏﾝﾄﾞ起動できません。"_sj;
inline constexpr const char* kMsgPrinting = "\n印刷中です。\n"_sj;

// Runs `command` through the command processor with the terminal handed
// back; `message` (may be empty) is written first. An empty command starts
// the user's shell interactively ($SHELL, else /bin/sh): the DOS shell.
// Returns the child's exit code, or -1 when it could not be started; the
// latter is also shown as kMsgNoMemoryForCommand once the screen is back.
int run_external_command(const char* command, const char* message);

// Quotes `text` for the command processor: one argument, whatever it holds.
std::string shell_quote(const char* text);

// A file name as one shell word: as it is when it holds only plain name
// characters, else quoted with shell_quote.
std::string shell_word(const std::string& name);

// A new, unique temporary print file name (the file is created empty so
// that the name stays unique); sets the flag that makes remove_print_files
// act. Written into buf (capacity cap, zero included). false when no file
// could be made (buf is then empty).
bool make_print_temp_name(char* buf, std::size_t cap);

// Runs the print command on the file: "<print command> '<name>'". Returns
// run_external_command's result.
int print_file(const char* name);

// The print command in force: settings.print_command, "lpr" when empty.
std::string print_command_in_force();

// Program end: removes every temporary print file made during the run.
void remove_print_files();

// Test support: forgets the print files of the run (without removing them).
void external_command_reset();

}  // namespace rova
