#include "platform/console/break_state.h"

#include <signal.h>

namespace rova {
namespace {

struct sigaction g_previous {};
bool g_installed = false;

// Does nothing: the interrupt is ignored, and a child started later gets
// the default action back on exec (an ignored signal would stay ignored).
void on_interrupt(int) {}

}  // namespace

void break_ignore_begin() {
    if (g_installed) return;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_interrupt;
    sa.sa_flags = SA_RESTART;
    if (::sigaction(SIGINT, &sa, &g_previous) == 0) g_installed = true;
}

void break_ignore_end() {
    if (!g_installed) return;
    ::sigaction(SIGINT, &g_previous, nullptr);
    g_installed = false;
}

bool break_ignored() { return g_installed; }

}  // namespace rova
