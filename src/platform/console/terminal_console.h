// The terminal console: the cell grid drawn on a UTF-8 terminal, keys read
// from the terminal's bytes.
//
// The backend puts the terminal into raw mode and switches to the alternate
// screen itself; the terminal's terminfo entry (terminfo.h) gives the
// sequences of those modes and of the keys, which the key decoder reads
// before the xterm forms (key_decoder.h). A terminal that cannot place the
// cursor (TERM=dumb, an unknown type) is refused before anything is drawn.
// Each present() compares the grid with the one last sent and writes only
// the cells that changed, grouped by attribute, never repeating a cursor
// move or a colour already in effect; on a screen just cleared, white blanks
// (which look the same) are not written at all. Double-byte characters take two columns whatever their glyph's
// width: East Asian ambiguous characters are drawn for the width chosen by
// ROVA_AMBIWIDTH (1, the default, or 2) and the cursor is placed again after
// them, so the columns stay exact either way; drawn one column wide, a box
// piece is continued by its own line (narrow_ambiguous_pad).
//
// Waiting for a key blocks in poll() until input arrives, the terminal is
// resized (SIGWINCH), a termination is requested or the timeout ends. When
// the terminal's input ends or fails (a closed pty, a hangup), the terminal
// is taken as gone: termination_request(kTerminalLost). The terminal is
// given back as it was on every way out: stop(), a normal exit, SIGTERM,
// SIGHUP (termination.h) and the crash signals; a stop from outside
// (SIGTSTP) gives it back until the program continues.
#pragma once

#include <memory>

#include "platform/console/console_device.h"

namespace rova {

// A console on the process's terminal (standard input and output).
std::unique_ptr<ConsoleDevice> make_terminal_console();

}  // namespace rova
