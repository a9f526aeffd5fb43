// Runs the program itself in a directory of a test, as a user would at the
// shell: HOME is that directory and no configuration directory is found, so
// a ROVA.CFG there is the one used. ROVA_BIN names another binary.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace rova {

// What `rova ARGS` wrote to standard output and standard error, run in
// `dir` with `env` ("NAME=value ...", may be empty) before it.
inline std::string run_program_in(const std::string& dir, const std::string& env, const std::string& args) {
    const char* bin = std::getenv("ROVA_BIN");
    const std::string cmd = "cd '" + dir + "' && " + env + " HOME='" + dir + "' XDG_CONFIG_HOME='" + dir +
                            "/none' '" + (bin ? bin : ROVA_BINARY) + "' " + args + " </dev/null 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

}  // namespace rova
