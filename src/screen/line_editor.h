// The line editor used for every text input, on the message line.
#pragma once

#include <cstdint>

namespace rova {

// A line-input buffer: byte 0 the capacity (at most 255 text bytes), byte
// 1 the current length, bytes 2.. the text and its terminating zero. The
// buffer holds capacity + 3 bytes.
//
// Edits the text in place, starting at the output column on the message
// line, and returns its length when accepted. ESC alone gives the text
// "\x1b"; with path_mode 0, ↑ and ↓ give "\x1e" and "\x1f". With path_mode
// 1, ↑, ↓ and ^X delete the last element of a path instead. Environment
// references %NAME% are expanded before and after editing. Double-byte
// characters move and delete as one; bytes that do not fit are dropped.
int con_input_line(uint8_t* buf, int path_mode);

}  // namespace rova
