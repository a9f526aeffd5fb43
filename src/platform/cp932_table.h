// CP932 <-> Unicode, taken once from the C library's iconv
// (scripts/gen_cp932_table.py writes cp932_table.inc), so that converting a
// text needs no converter to be opened or loaded at run time.
//
// Both tables are plain constexpr arrays of (code, Unicode) pairs, sorted,
// and the two searches below are constexpr: a consteval function can turn
// a UTF-8 literal into Shift-JIS bytes with them at compile time. A code is
// a single byte (00h-7Fh, A1h-DFh) or lead * 256 + trail. The FM-R forms
// 85xxh are not CP932 and are not here (encoding.cpp gives them).
#pragma once

#include <cstddef>
#include <cstdint>

namespace rova {

struct Cp932Pair {
    uint16_t code;
    char16_t unicode;
};

#include "platform/cp932_table.inc"

// The character CP932 gives `code`, or -1 when it gives none.
constexpr int32_t cp932_decode(uint16_t code) {
    std::size_t lo = 0, hi = sizeof kCp932ByCode / sizeof kCp932ByCode[0];
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (kCp932ByCode[mid].code < code) lo = mid + 1;
        else hi = mid;
    }
    if (lo < sizeof kCp932ByCode / sizeof kCp932ByCode[0] && kCp932ByCode[lo].code == code)
        return kCp932ByCode[lo].unicode;
    return -1;
}

// The code CP932 writes for character `u`, or -1 when it cannot hold it.
constexpr int32_t cp932_encode(char32_t u) {
    if (u > 0xFFFF) return -1;
    std::size_t lo = 0, hi = sizeof kCp932ByUnicode / sizeof kCp932ByUnicode[0];
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (kCp932ByUnicode[mid].unicode < u) lo = mid + 1;
        else hi = mid;
    }
    if (lo < sizeof kCp932ByUnicode / sizeof kCp932ByUnicode[0] && kCp932ByUnicode[lo].unicode == u)
        return kCp932ByUnicode[lo].code;
    return -1;
}

}  // namespace rova
