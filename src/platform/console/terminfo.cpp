// setupterm() reads the description without setting the terminal up or
// writing anything; that stays with the terminal backend. <term.h> defines
// a macro for every capability name, so it is included here only.
#include "platform/console/terminfo.h"

#include <unistd.h>

#include <term.h>

namespace rova {
namespace {

int g_state = 0;  // 0 not tried, 1 read, -1 none

}  // namespace

bool terminfo_load() {
    if (g_state == 0) {
        int err = 0;
        g_state = setupterm(nullptr, STDOUT_FILENO, &err) == 0 ? 1 : -1;  // OK
    }
    return g_state > 0;
}

const char* terminfo_string(const char* name) {
    if (g_state <= 0) return nullptr;
    char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;
    return s;
}

std::string terminfo_string2(const char* name, int p1, int p2) {
    const char* cap = terminfo_string(name);
    if (!cap) return {};
    const char* s = tiparm(cap, p1, p2);
    return s ? s : "";
}

}  // namespace rova
