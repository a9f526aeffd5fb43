// Text utilities of the console layer that every layer uses: environment
// references and line cleaning. They work on zero-terminated Shift-JIS texts
// in place.
#pragma once

#include <cstddef>

namespace rova {

// Replaces each %NAME% whose upper-cased NAME is set in the environment by
// its value; an undefined name leaves its first '%' in place and scanning
// goes on after it. Double-byte characters are copied as pairs. The result
// is at most 257 bytes and fits the buffer of `capacity` bytes (terminating
// zero included). Returns the new length.
int con_expand_env(char* text, std::size_t capacity);

// In place: Shift-JIS pairs stay; BS removes the previously kept byte (at
// the start it becomes a blank); CR or LF ends the text there and the result
// is 1; any other byte below 20h or above DFh becomes a blank. Result 0 when
// the text ended without CR or LF.
int con_clean_line(char* text);

// Copies at most n bytes of src into dst (which holds n+1), never splitting a
// double-byte character, and terminates it. Returns the length copied.
std::size_t sjis_copy_cut(char* dst, const char* src, std::size_t n);

// The last element of a path: the text after the last '\', '/' or ':'
// (a '\' that is the second byte of a double-byte character does not count).
const char* dos_base_name(const char* path);

}  // namespace rova
