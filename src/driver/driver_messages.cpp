#include "driver/driver_messages.h"

#include "driver/driver_screen.h"
#include "driver/driver_state.h"
#include "platform/encoding.h"
#include "platform/env.h"
#include "platform/std_output.h"

namespace rova {


namespace {

void batch_error(const char* text) { std_out_error_line(sjis_to_utf8(text)); }

// --dump-titles keeps standard output for the records.
bool to_stderr(const char* text) {
    if (!driver_state.messages_to_stderr) return false;
    std_errf("rova: %s\n", sjis_to_utf8(text).c_str());
    return true;
}

}  // namespace

void show_error_wait(const char* text, bool batch) {
    if (to_stderr(text)) return;
    if (batch) return batch_error(text);
    if (driver_state.console_ready)
        screen_error_wait(text);
    else
        screen_startup_error(text);
}

void show_startup_error(const char* text, bool batch) {
    // A worker of --export starts as its parent did, which has said it.
    if (env_get("ROVA_EXPORT_WORKER")) return;
    if (to_stderr(text)) return;
    if (batch) return batch_error(text);
    screen_startup_error(text);
}

}  // namespace rova
