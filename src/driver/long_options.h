// ROVA's own long options (arguments beginning with "--"). They are taken
// out of the arguments before the DOS-style switches are read, and print
// UTF-8.
//
//   --help                 the switches and long options
//   --version              the program's version
//   --dump-titles LOG...   load the logs with ROVA.CFG and the switches as
//                          usual, read every title and print the title store
//   --grep PATTERN LOG...  (first argument only) the matching lines of the logs
//   --export FORMAT [--output PATH] LOG...
//                          the logs written out as JSON Lines, mbox, Maildir
//                          or an HTML site (archive/archive_export.h); it uses
//                          the start-up and file loop of --dump-titles, each
//                          load going to the export instead of the dump
//   --log-encoding=ENC     sjis, utf-8, euc-jp or auto: the logs' encoding
//   --output-encoding=ENC  log, sjis, utf-8 or euc-jp: that of the output files
//                          (both also with the value as the next argument)
//
// --dump-titles prints one line per record in store order, from the first
// record to the end-of-data record, hidden records and separators included,
// fields separated by one TAB:
//   number kind flags line_no start_pos end_pos id msg_no ref_no room text
// decimal numbers, flags as 4 lowercase hex digits, id up to its first NUL.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "driver/driver_run.h"

namespace rova {

// Takes the long options out of argv and runs what they ask for, or the
// normal run, which hands each log to `handlers`; the layers are connected
// first. Returns the exit code: 0; 1 a log could not be read (--dump-titles,
// --export) or the export could not be written; 2 an unknown or incomplete
// long option, or no log named for --export.
int run_with_long_options(int argc, char** argv, const LogHandlers& handlers = kProgramHandlers);

// The records of the title store, one line each (format above); during an
// --export run, the load handed to the export instead.
void dump_title_store(std::FILE* out);

// Why a log named on the command line cannot be read.
enum class Unreadable : uint8_t { none, missing, no_permission, directory, special };
Unreadable why_unreadable(const char* path);

// The line that says a log cannot be read, in the same words for
// --dump-titles, --grep and the end of an interactive run: "rova: ", the
// name, "ﾌｧｲﾙがｵｰﾌﾟﾝできません。" (or "は通常のﾌｧｲﾙではありません。") and
// the reason in parentheses (not found, permission denied, a directory, not
// a regular file); UTF-8 with its LF.
std::string unreadable_line(const char* name);

// unreadable_line on standard error.
void dump_report_unreadable(const char* name);

// The reason for the screen (Shift-JIS, after the program's message): "" for
// none and for a FIFO or device, whose message says it already.
const char* unreadable_reason_sjis(Unreadable why);

// --log-encoding / --output-encoding (log false) with its value into
// encoding_switches (driver_run.h); "auto" for the log asks for detection
// over the environment and ROVA.CFG. false after a message on standard
// error for a missing or unknown value.
bool set_encoding_switch(bool log, const char* value);

void print_help(std::FILE* out);
void print_version(std::FILE* out);

}  // namespace rova
