/*
 * Writes UTF-8 bytes to the two standard streams and flushes after each call, through write() or,
 * for formatted text, directly.
 */
#include "platform/std_output.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace rova {
namespace {

void write(std::FILE* f, std::string_view s) {
    // The view gives the length, so the text needs no terminating zero.
    std::fwrite(s.data(), 1, s.size(), f);
    std::fflush(f);
}

}  // namespace

void std_out(std::string_view utf8) { write(stdout, utf8); }

void std_err(std::string_view utf8) { write(stderr, utf8); }

void std_errf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fflush(stderr);
}

void std_out_error_line(std::string_view utf8) {
    std::string line = "\n\x1b[31m";
    line.append(utf8);
    line += "\x1b[0m\n";
    write(stdout, line);
}

}  // namespace rova
