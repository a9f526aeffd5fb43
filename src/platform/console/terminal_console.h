// The terminal console: the cell grid drawn on a UTF-8 terminal, keys read
// through curses.
//
// Curses puts the terminal into raw mode, switches to the alternate screen
// and decodes the keys (keypad mode, terminfo entries for the modified
// function and cursor keys). Drawing is our own: each present() compares the
// grid with the one last sent and writes only the cells that changed,
// grouped by attribute, never repeating a cursor move or a colour already in
// effect. Double-byte characters take two columns whatever their glyph's
// width: East Asian ambiguous characters are drawn for the width chosen by
// ROVA_AMBIWIDTH (1, the default, or 2) and the cursor is placed again after
// them, so the columns stay exact either way.
//
// Waiting for a key blocks in poll() until input arrives, the terminal is
// resized (SIGWINCH) or the timeout ends. The terminal is given back as it
// was on every way out: stop(), a normal exit, SIGTERM, SIGHUP and the
// crash signals.
#pragma once

#include <memory>

#include "platform/console/console_device.h"

namespace rova {

// A console on the process's terminal (standard input and output).
std::unique_ptr<ConsoleDevice> make_terminal_console();

}  // namespace rova
