// The process environment and the places that stand for DOS ones.
#pragma once

#include <string>

namespace rova {

// Value of an environment variable, or nullptr when it is not set.
const char* env_get(const char* name);

// Sets (or, with value nullptr, removes) a variable; tests use it.
void env_set(const char* name, const char* value);

// The temporary directory: TMP, else TMPDIR, else /tmp (no trailing slash).
std::string env_temp_dir();

// $XDG_DATA_HOME/rova, else ~/.local/share/rova. The home is HOME, else the
// user's entry in the password database; an XDG variable counts only when
// it holds an absolute path. Without any home (or with "/" as the home) the
// files go to $TMP/rova-UID/share, never to the root of the file system.
std::string env_data_dir();

// $XDG_CONFIG_HOME/rova, else ~/.config/rova (the same rules; without a
// home $TMP/rova-UID/config).
std::string env_config_dir();

// The editor: $VISUAL, else $EDITOR, else "vi".
std::string env_editor();

// The DOS shell: $SHELL, else /bin/sh.
std::string env_shell();

// Whether file names of this system are UTF-8: the character set of the
// user's locale (LC_ALL, else LC_CTYPE, else LANG) is UTF-8. A locale that
// is not installed counts by its name ("ja_JP.UTF-8" does). Worked out once;
// env_names_reset makes the next call look again (tests change the locale).
bool env_names_utf8();
void env_names_reset();

}  // namespace rova
