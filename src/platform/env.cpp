#include "platform/env.h"

#include <langinfo.h>
#include <locale.h>
#include <pwd.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace rova {
namespace {

std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string(fallback);
}

std::string strip_slash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// The user's home: HOME, else the password database's entry. "" when
// neither names a directory other than the root (a root of "/" would put
// the user's files at the top of the file system).
std::string home_dir() {
    const char* v = std::getenv("HOME");
    std::string h = v && *v == '/' ? strip_slash(v) : std::string();
    if (h.empty() || h == "/") {
        const passwd* pw = ::getpwuid(::getuid());
        h = pw && pw->pw_dir && pw->pw_dir[0] == '/' ? strip_slash(pw->pw_dir) : std::string();
    }
    return h == "/" ? std::string() : h;
}

// An XDG directory variable: only an absolute path counts.
const char* xdg(const char* name) {
    const char* v = std::getenv(name);
    return v && v[0] == '/' && v[1] ? v : nullptr;
}

// Where the user's files go without a home: a directory of the user's own
// under the temporary directory, never the root.
std::string homeless_dir(const char* what) {
    return env_temp_dir() + "/rova-" + std::to_string(static_cast<long>(::getuid())) + "/" + what;
}

bool utf8_charset(const char* name) {
    return name && (::strcasecmp(name, "UTF-8") == 0 || ::strcasecmp(name, "UTF8") == 0);
}

// The locale's character set, asked without changing the process's own
// locale (the program keeps the C locale for its byte tests).
bool locale_utf8() {
    if (locale_t loc = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr))) {
        const bool utf8 = utf8_charset(::nl_langinfo_l(CODESET, loc));
        ::freelocale(loc);
        return utf8;
    }
    // Not installed: the name says what the user meant ("ja_JP.UTF-8",
    // "en_US.utf8"; the part after '.' up to a '@').
    const char* v = nullptr;
    for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        v = std::getenv(var);
        if (v && *v) break;
    }
    const char* dot = v ? std::strchr(v, '.') : nullptr;
    if (!dot) return false;
    std::string charset = dot + 1;
    charset = charset.substr(0, charset.find('@'));
    return utf8_charset(charset.c_str());
}

std::atomic<int> g_names_utf8{-1};

}  // namespace

bool env_names_utf8() {
    int v = g_names_utf8.load(std::memory_order_relaxed);
    if (v < 0) {
        v = locale_utf8() ? 1 : 0;
        g_names_utf8.store(v, std::memory_order_relaxed);
    }
    return v == 1;
}

void env_names_reset() { g_names_utf8.store(-1, std::memory_order_relaxed); }

const char* env_get(const char* name) { return std::getenv(name); }

void env_set(const char* name, const char* value) {
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

std::string env_temp_dir() {
    const char* v = std::getenv("TMP");
    if (!v || !*v) v = std::getenv("TMPDIR");
    return strip_slash((v && *v) ? v : "/tmp");
}

std::string env_data_dir() {
    if (const char* v = xdg("XDG_DATA_HOME")) return strip_slash(v) + "/rova";
    const std::string home = home_dir();
    return home.empty() ? homeless_dir("share") : home + "/.local/share/rova";
}

std::string env_config_dir() {
    if (const char* v = xdg("XDG_CONFIG_HOME")) return strip_slash(v) + "/rova";
    const std::string home = home_dir();
    return home.empty() ? homeless_dir("config") : home + "/.config/rova";
}

std::string env_editor() {
    const char* v = std::getenv("VISUAL");
    if (!v || !*v) v = std::getenv("EDITOR");
    return (v && *v) ? v : "vi";
}

std::string env_shell() { return env_or("SHELL", "/bin/sh"); }

}  // namespace rova
