// Text utilities of the console layer that every layer uses: environment
// references and line cleaning. They work on zero-terminated Shift-JIS texts
// in place.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// Index of the first NUL, CR or 1Ah byte in p[0..n) (the bytes text-mode
// reading drops), or n. Eight bytes at a time: a word has a byte equal to b
// where (x ^ b*0101..) has a zero byte, and the lowest flagged byte of the
// zero-byte test is exact. Inline: the readers of logs call it per line.
inline std::size_t first_dropped_byte(const void* text, std::size_t n) {
    const auto* p = static_cast<const unsigned char*>(text);
    constexpr uint64_t ones = 0x0101010101010101ULL;
    constexpr uint64_t highs = 0x8080808080808080ULL;
    auto zero_bytes = [](uint64_t x) { return (x - ones) & ~x & highs; };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, p + i, 8);
        const uint64_t m = zero_bytes(x) | zero_bytes(x ^ (ones * 0x0D)) | zero_bytes(x ^ (ones * 0x1A));
        if (m) return i + static_cast<std::size_t>(std::countr_zero(m) / 8);
    }
    for (; i < n; ++i)
        if (p[i] == 0x00 || p[i] == 0x0D || p[i] == 0x1A) return i;
    return n;
}

}  // namespace rova
