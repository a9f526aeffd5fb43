// One access() per PATH directory, as the shell's own lookup does: no
// directory is listed.
#include "platform/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace rova {

std::string program_path(const char* argv0) {
    const std::string name = argv0 ? argv0 : "";
    if (name.empty() || name.find('/') != std::string::npos) return name;
    const char* path = std::getenv("PATH");
    if (!path) return name;
    const char* p = path;
    for (;;) {
        const char* end = std::strchr(p, ':');
        const std::string dir(p, end ? static_cast<size_t>(end - p) : std::strlen(p));
        const std::string cand = (dir.empty() ? std::string(".") : dir) + "/" + name;
        struct stat st;
        if (::access(cand.c_str(), X_OK) == 0 && ::stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return cand;
        if (!end) break;
        p = end + 1;
    }
    return name;
}

}  // namespace rova
