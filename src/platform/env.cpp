#include "platform/env.h"

#include <cstdlib>

namespace rova {
namespace {

std::string env_or(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : std::string(fallback);
}

std::string home_dir() { return env_or("HOME", "/"); }

std::string strip_slash(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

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
    const char* v = std::getenv("XDG_DATA_HOME");
    if (v && *v) return strip_slash(v) + "/rova";
    return strip_slash(home_dir()) + "/.local/share/rova";
}

std::string env_config_dir() {
    const char* v = std::getenv("XDG_CONFIG_HOME");
    if (v && *v) return strip_slash(v) + "/rova";
    return strip_slash(home_dir()) + "/.config/rova";
}

std::string env_editor() {
    const char* v = std::getenv("VISUAL");
    if (!v || !*v) v = std::getenv("EDITOR");
    return (v && *v) ? v : "vi";
}

std::string env_shell() { return env_or("SHELL", "/bin/sh"); }

}  // namespace rova
