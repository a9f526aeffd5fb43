#include "driver/driver_messages.h"

#include "driver/driver_screen.h"
#include "driver/driver_state.h"
#include "platform/encoding.h"
#include "platform/std_output.h"

namespace rova {

const char kMsgPressKey[] =
    "\x89\xbd\x82\xa9\xb7\xb0\x82\xf0\x89\x9f\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81" "B";
const char kFmtCannotOpen[] =
    "%s\xcc\xa7\xb2\xd9\x82\xaa\xb5\xb0\xcc\xdf\xdd\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81" "B";
const char kMsgNoLogData[] = "\xdb\xb8\xde\xc3\xde\xb0\xc0\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "B";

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
    if (to_stderr(text)) return;
    if (batch) return batch_error(text);
    screen_startup_error(text);
}

}  // namespace rova
