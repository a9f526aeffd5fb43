// The program's own lines on standard output and standard error, for what
// runs without a screen: batch runs, --dump-titles, --grep, --export,
// --write-config, and the refusals of the start-up. Texts are UTF-8 (the
// callers convert Shift-JIS first); each write is flushed, so the lines keep
// their order with the output of child programs.
#pragma once

#include <string_view>

namespace rova {

void std_out(std::string_view utf8);
void std_err(std::string_view utf8);
// printf style, to standard error.
void std_errf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// An error of a batch run on standard output: a line in red after an empty
// line, the colour reset at its end.
void std_out_error_line(std::string_view utf8);

}  // namespace rova
