// ROVA.CFG: finding the file, its version line, the keyword table and the
// blocks that fill the tables of Settings.
//
// The driver sets config_path from the program's own path
// (config_path_from_program), lets the script file replace it, and calls
// load_config(config_path) once at start-up. load_config empties the block
// tables of Settings, then reads the file over the values already there (the
// built-in defaults), so a setting the file does not mention keeps its
// default. The caller shows kMsgConfigNotFound for result 1 and
// kMsgConfigVersion for result 2 and goes on in both cases.
//
// The file may be saved in Shift-JIS, its own encoding, or in UTF-8, which
// is read as its Shift-JIS twin (file_encoding.h). Lines that needed a
// repair on the way are reported once, after the file has been read,
// through startup_error_hook.
#pragma once

#include <cstddef>

#include "platform/sjis_text.h"

namespace rova {

// The path buffer of the configuration file. Room for 255 bytes, like the
// other directory buffers, so that a file found by the search always fits.
constexpr std::size_t kConfigPathCap = 255;
extern char config_path[kConfigPathCap + 1];

// Result codes of load_config.
constexpr int kConfigRead = 0;
constexpr int kConfigNotFound = 1;  // not found, or empty
constexpr int kConfigBadVersion = 2;

// Messages the driver shows for results 1 and 2, and the ones for memory
// exhaustion and a file that cannot be opened that every layer uses
// (Shift-JIS).
inline constexpr const char* kMsgConfigNotFound = "ROVA.CFGﾌｧｲﾙが見つかりません。"_sj;
inline constexpr const char* kMsgConfigVersion = "ROVA.CFGﾌｧｲﾙの版数が違っています。"_sj;
inline constexpr const char* kMsgNoMemory = "メモリ獲得に失敗"_sj;
inline constexpr const char* kFmtFileCannotOpen = "%sﾌｧｲﾙがｵｰﾌﾟﾝできません。"_sj;

// config_path = the program path with the extension of its last element
// replaced by ".cfg" (a '.' in a directory name is not an extension).
// A path that would not fit leaves config_path empty, so the search decides.
void config_path_from_program(const char* program_path);

// Reads the configuration file. `path` (a buffer of `capacity` bytes) is
// tried first; when it cannot be opened, ROVA.CFG is searched in the
// current directory, then $XDG_CONFIG_HOME/rova (else ~/.config/rova), then
// every PATH directory, and the path found is written back into `path`.
// Result kConfigRead, kConfigNotFound or kConfigBadVersion.
int load_config(char* path, std::size_t capacity = kConfigPathCap + 1);

// Puts the built-in defaults of the keyword table into Settings (used by
// settings_reset; the block tables have their own defaults there).
void keyword_defaults_apply();

}  // namespace rova
