// The help pages: every command of the title list or the content view with
// its help text and the keys assigned to it in the key map in force.
//
// The rows are a table per screen, in the order the pages show them; the
// texts come from the command table (screen/keyboard.h) and the labels
// from the label slots, so the pages follow the configuration.
#pragma once

#include <cstdint>
#include <string>

namespace rova {

// Shows the help pages of the title list (in_view 0) or the content view
// (1) until ESC or Return: SPACE shows the next page, TAB the previous one.
// The screen is cleared on leaving; the caller redraws itself.
void help_show(int in_view);

// The rows of a screen's help table, for the pages and their tests.
int help_row_count(int in_view);
// Row e (0-based): its command code and its text as the page shows it
// (configured labels and user command names put in).
uint8_t help_row_command(int in_view, int e);
std::string help_row_text(int in_view, int e);
// The names of the keys bound to `command`, in key-code order, joined by
// ",", at most 32 bytes (the first name that does not fit ends the list).
std::string help_key_names(uint8_t command);

}  // namespace rova
