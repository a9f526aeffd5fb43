#include "platform/console/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace rova {
namespace {

volatile sig_atomic_t g_pending = 0;
volatile sig_atomic_t g_defer = 0;
void (*volatile g_restore)() = nullptr;
int g_wake[2] = {-1, -1};
bool g_installed = false;

constexpr int kSignals[] = {SIGTERM, SIGHUP};

void wake() {
    if (g_wake[1] < 0) return;
    const int saved = errno;
    char b = 1;
    [[maybe_unused]] ssize_t r = ::write(g_wake[1], &b, 1);
    errno = saved;
}

// Gives the terminal back and lets the signal do what it would have done.
[[noreturn]] void die_by(int sig) {
    if (g_restore) g_restore();
    struct sigaction dfl {};
    sigemptyset(&dfl.sa_mask);
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);  // the signal was blocked or ignored after all
}

void on_termination(int sig) {
    if (g_defer && g_pending <= 0) {
        // A hangup often comes with the end of the terminal's input: the
        // run is already ending for that, and goes on doing so.
        if (g_pending == 0) g_pending = sig;
        wake();
        return;
    }
    die_by(sig);  // not deferred, or a second signal
}

}  // namespace

void termination_install(void (*restore)()) {
    g_restore = restore;
    if (g_installed) return;
    g_installed = true;
    if (g_wake[0] < 0 && ::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
    for (int sig : kSignals) {
        struct sigaction old {};
        ::sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;  // nohup: the user wants it ignored
        struct sigaction sa {};
        sigemptyset(&sa.sa_mask);
        for (int s : kSignals) sigaddset(&sa.sa_mask, s);
        sa.sa_handler = on_termination;
        sa.sa_flags = SA_RESTART;
        ::sigaction(sig, &sa, nullptr);
    }
}

void termination_defer(bool on) { g_defer = on ? 1 : 0; }
bool termination_deferred() { return g_defer != 0; }

int termination_pending() { return g_pending; }

void termination_request(int why) {
    if (g_pending != 0 || why == 0) return;
    g_pending = why;
    wake();
}

int termination_wake_fd() {
    if (g_wake[0] < 0 && ::pipe2(g_wake, O_NONBLOCK | O_CLOEXEC) != 0) g_wake[0] = g_wake[1] = -1;
    return g_wake[0];
}

int termination_finish(int exit_code) {
    const int why = g_pending;
    if (why == 0) return exit_code;
    if (why == kTerminalLost) return kExitTerminalLost;
    die_by(why);
}

void termination_abandon() {
    const int why = g_pending;
    if (why > 0) die_by(why);
    if (g_restore) g_restore();
    ::_exit(why == kTerminalLost ? kExitTerminalLost : 1);
}

void termination_reset() {
    g_pending = 0;
    g_defer = 0;
    if (g_wake[0] >= 0) {
        char buf[64];
        while (::read(g_wake[0], buf, sizeof buf) > 0) {
        }
    }
}

}  // namespace rova
