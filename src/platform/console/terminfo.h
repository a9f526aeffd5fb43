// The terminal's description (terminfo) for $TERM, read through the
// terminfo library: its string capabilities by name. The terminal backend
// asks it for the sequences of keys and modes; it draws with sequences of
// its own.
#pragma once

#include <string>

namespace rova {

// Reads the description of $TERM once per process. False when TERM is
// unset or names no known terminal.
bool terminfo_load();

// A string capability of the description read, or nullptr when it has
// none (or none was read).
const char* terminfo_string(const char* name);

// The capability with two numeric parameters filled in (as csr takes the
// first and last row of a scrolling region), or "" when there is none.
std::string terminfo_string2(const char* name, int p1, int p2);

}  // namespace rova
