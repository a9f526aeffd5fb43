#include "screen/con_hooks.h"

#include "screen/console.h"
#include "screen/keyboard.h"

namespace rova {
namespace {

void no_bank(int) {}
void nothing() {}

// Until the header's clock is installed: the timed triggers, once a second.
void idle_tick(int only_if_changed, int idle_kind) {
    static int64_t last_second = -1;
    const int64_t now = con_time();
    if (only_if_changed && now == last_second) return;
    last_second = now;
    con_idle_timers(idle_kind);
}

constexpr ScreenHooks kDefaults = {no_bank, nothing, idle_tick, nothing, nothing, nothing, nothing};

}  // namespace

ScreenHooks screen_hooks = kDefaults;

void screen_hooks_reset() { screen_hooks = kDefaults; }

bool screen_redraw_installed() { return screen_hooks.redraw != kDefaults.redraw; }

}  // namespace rova
