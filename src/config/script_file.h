// The script file: pattern records for further log formats, text aliases,
// another configuration file and a prefix of lines to pass over.
//
// load_script reads the file named by run_options.script_path once at
// start-up, before the configuration file. Everything it builds lives on the
// far heap until script_release() at the end of the run: the whole text
// (script_text), the record table (script_records, whose texts point into
// script_text) and the work area of the pattern engine (script_work). The
// engine itself belongs to the log reader; this unit only loads.
#pragma once

#include <cstdint>

namespace rova {

constexpr int kScriptRecordRoom = 500;  // records in the table
constexpr int kScriptRecordMax = 499;   // at most this many are filled
constexpr int kCaptureCount = 21;       // capture variables 0..20
constexpr int kScriptVarCount = 26;     // text variables 'a'..'z'
constexpr int kScriptVarCap = 80;
constexpr int kAliasMax = 256;
constexpr int kAliasCap = 20;
constexpr int kSkipPrefixCap = 128;

// One pattern record. The table ends at the first record whose t1 is 0.
struct ScriptRecord {
    uint16_t t1, t2, t3;   // from the last 'T' line
    const char* cond;      // text of the last 'C' line, or nullptr
    const char* pattern;   // text of this 'S' line
};

struct ScriptAliases {
    char names[kAliasMax][kAliasCap + 1];
    char values[kAliasMax][kAliasCap + 1];
};

// The work area, in the order the pattern engine and the templates use it.
struct ScriptWork {
    char captures[kCaptureCount][kScriptVarCap + 1];
    int16_t capture_widths[kCaptureCount];
    int16_t capture_map[kCaptureCount];
    char script_text_vars[kScriptVarCount][kScriptVarCap + 1];
    int16_t script_num_vars[kScriptVarCount];
    ScriptAliases script_aliases;
};

// Texts of a record end at the first CR, LF or zero byte of script_text.
extern char* script_text;
extern ScriptRecord* script_records;  // kScriptRecordRoom entries, or nullptr
extern ScriptWork* script_work;       // or nullptr
extern int16_t script_record_count;
extern int16_t script_alias_count;
extern char script_skip_prefix[kSkipPrefixCap + 1];  // empty when not set

// Errors and warnings before the console is set up (of this file and of
// ROVA.CFG) are shown by the driver's show_startup_error; it installs it
// here. Until then (and in tests) they go to ui_message.
using StartupErrorFn = void (*)(const char* text, int batch);
extern StartupErrorFn startup_error_hook;
void startup_error_hook_reset();

// Loads the script file when run_options.script_level is not 0. Result 0:
// go on; 1: stop the run (the message has been shown through
// startup_error_hook). An 'F' line naming a readable file sets config_path.
// A file saved in UTF-8 is read as its Shift-JIS twin (file_encoding.h);
// lines that needed a repair are reported through startup_error_hook, and
// the load goes on.
int load_script(int batch);

// Empties the 26 text variables and their widths (before each log file).
void script_clear_text_vars();

// Frees the text, the records and the work area (end of the run).
void script_release();

}  // namespace rova
