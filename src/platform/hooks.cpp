/*
 * Holds the table of function pointers behind the ui_ calls, filled with defaults until another
 * layer replaces its entries.
 */
#include "platform/hooks.h"

#include <cstdio>

#include "platform/encoding.h"

namespace rova {
namespace {

void default_message(const char* text) {
    // The converted text is a temporary that lasts until fprintf returns.
    std::fprintf(stderr, "%s\n", sjis_to_utf8(text).c_str());
}
void default_counter(long) {}
bool default_key_waiting() { return false; }

}  // namespace

long ui_errors_reported = 0;

UiHooks ui_hooks = {default_message, default_message, default_message, default_counter,
                    default_key_waiting};

void ui_hooks_reset() {
    ui_hooks = {default_message, default_message, default_message, default_counter,
                default_key_waiting};
}

}  // namespace rova
