// The commented default configuration, for a first run.
//
// The text is made from the keyword table and the built-in defaults, so it
// always says what the program does without a ROVA.CFG: every setting with
// what it is for (Japanese and English) and its default. Plain settings are
// written as lines that set their default; the blocks whose default is
// empty are shown as commented examples, and so is the key block (a "キ"
// block replaces the whole built-in map, see the text). Defaults found from
// the environment at start (the editor, the unread memory file) stay
// commented, so that the file goes on following the environment. Loading
// the text gives exactly the built-in settings. It is UTF-8 with LF line
// ends: the file is for a Linux editor, and ROVA reads UTF-8 files.
#pragma once

#include <string>

namespace rova {

// $XDG_CONFIG_HOME/rova/ROVA.CFG (else ~/.config/rova/ROVA.CFG): the place
// the configuration search looks at after the current directory.
std::string default_config_path();

std::string default_config_text();

enum class WriteConfigResult {
    written,
    exists,         // a file of that name is there: it is left alone
    no_directory,   // its directory could not be made
    write_failed,
};

// Writes default_config_text() to `path` (nullptr or empty: the default
// path; an existing directory: ROVA.CFG in it), making missing directories.
// Never replaces a file. `written` receives the path used.
WriteConfigResult write_default_config(const char* path, std::string* written);

}  // namespace rova
