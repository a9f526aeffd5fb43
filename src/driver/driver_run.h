// One run of the program with its DOS-style arguments: start-up, the file
// loop that loads one log after another, and the end of the run.
//
// The same start-up serves --dump-titles, which loads every log of the run
// without a screen and prints the title store of each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/text_codec.h"

namespace rova {

// The encodings asked for by --log-encoding and --output-encoding (empty
// when not given). run_with_long_options sets them before the run; the
// start-up applies them over ROVA.CFG, and the end of the run empties them.
// The log's encoding: the switch, else ROVA_LOG_ENCODING, else "文字コード"
// of ROVA.CFG, else what the log shows (reader/log_file.h); the switch's
// "auto" is what the log shows, whatever the environment and ROVA.CFG say. The output's:
// the switch, else "出力文字コード" (output/export.h).
struct EncodingSwitches {
    bool log_given = false;           // --log-encoding was given ...
    std::optional<TextEncoding> log;  // ... with this encoding, or auto (detection)
    std::string output;  // a value parse_output_encoding takes
};
extern EncodingSwitches encoding_switches;

// What the file loop hands a loaded log to: the title list in an interactive
// run (title_list_run's start position in, its result out), log
// organization in a batch run (kind 0 major, 1 detailed; 0 on success, and
// the log may then be disposed of). The program's own are kProgramHandlers;
// tests of the file loop pass their own.
struct LogHandlers {
    int (*title_list)(int32_t start);
    int (*organize)(int kind);
};
extern const LogHandlers kProgramHandlers;

// Puts the functions of the layers above the screens and the reader into
// the hooks through which those call up (screen/list_actions.h,
// reader/title_cache_source.h). Called before every run.
void driver_connect_layers();

// Exit codes of the program. When a run meets several of these, the first
// one met is its exit code.
constexpr int kExitOk = 0;
constexpr int kExitUnreadable = 1;   // --dump-titles: a log could not be read;
                                     // an interactive run: no terminal
constexpr int kExitUsage = 2;        // an unknown long option, --dump-titles without a log
constexpr int kExitNoMemory = 3;     // --dump-titles: memory ran out, a load stopped early
constexpr int kExitTitleLimit = 4;   // --dump-titles: a log has more titles than one load holds
constexpr int kExitLogShrank = 5;    // --dump-titles: a log grew shorter while it was read
constexpr int kExitNotDisposed = 6;  // a batch run: a log could not be deleted or backed up
                                     // as "ﾊﾞｯﾁ" asks (it is kept)

// argv[0] is the program path; long options have been taken out. Returns
// the exit code: 0, kExitUnreadable when an interactive run found no
// terminal, kExitNotDisposed when a batch run kept a log it had to dispose
// of.
int driver_run(int argc, char** argv, const LogHandlers& handlers = kProgramHandlers);

// --dump-titles: the same start-up without a console, then every log of the
// run read whole and its records printed (long_options.h gives the format).
// 0, or one of the codes above, each failure said on standard error.
int driver_dump_titles(int argc, char** argv);

// The log loaded now, disposed of after a successful batch organization as
// "ﾊﾞｯﾁ" (batch_action) asks: 0 kept, 1 deleted, 2 backed up (missing
// directories of the backup directory are made). Returns 0, or -1 when the
// log could not be deleted or backed up: the log is then kept and the
// failure has been said on standard error.
int dispose_organized_log();

// Why the load of the open log stopped before its end, as an exit code of
// --dump-titles (0: it did not). `errors_before`: ui_errors_reported before
// the load.
int load_stop_reason(long errors_before);

}  // namespace rova
