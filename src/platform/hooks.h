// Calls from the lower layers up to the screens.
//
// The configuration reader, the title store and the log reader report
// messages and show progress, but they sit below the console layer. They
// call these hooks; the console layer installs its own functions at set-up.
// Until then (and in unit tests of the lower layers) the defaults write the
// message, converted to UTF-8, to standard error, and the progress hooks do
// nothing. A test may install its own functions to see what was reported.
#pragma once

#include <cstdint>

namespace rova {

struct UiHooks {
    void (*message)(const char* text);        // con_message
    void (*message_wait)(const char* text);   // con_message_wait
    void (*error_wait)(const char* text);     // con_error_wait
    // Idle work done while the key reader waits: reading more titles in the
    // background. Returns nothing; installed by the screens.
    void (*status_counter)(long count);       // reader's counter on the status line
    bool (*key_waiting)();                    // con_key_ready, for "stop when a key waits"
};

extern UiHooks ui_hooks;

// How many errors the lower layers reported through ui_error_wait (memory
// exhausted and the like), whatever hook showed them: a run without a
// screen (--dump-titles) tells from it that a load stopped early.
extern long ui_errors_reported;

// Puts the defaults back.
void ui_hooks_reset();

inline void ui_message(const char* t) { ui_hooks.message(t); }
inline void ui_message_wait(const char* t) { ui_hooks.message_wait(t); }
inline void ui_error_wait(const char* t) {
    ++ui_errors_reported;
    ui_hooks.error_wait(t);
}

}  // namespace rova
