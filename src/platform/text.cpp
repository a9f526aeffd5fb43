/*
 * Edits Shift-JIS text by walking it from the start, one character at a time, since only such a
 * walk tells a trail byte from an ASCII character of the same value. Environment expansion builds
 * its result apart and copies it back; line cleaning moves bytes down inside the buffer with a
 * read and a write index. The cut copy and the base name search follow the same pairing rule.
 */
#include "platform/text.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/env.h"
#include "platform/sjis.h"

namespace rova {

int con_expand_env(char* text, std::size_t capacity) {
    if (capacity == 0) return 0;
    // One byte of the buffer is kept for the zero: capacity 100 gives a limit of 99, capacity 1000
    // gives 257.
    const std::size_t limit = capacity - 1 < 257 ? capacity - 1 : 257;
    std::string out;
    const std::size_t n = std::strlen(text);
    std::size_t i = 0;
    while (i < n && out.size() < limit) {
        if (sjis_pair_at(text, static_cast<int>(i))) {
            if (out.size() + 2 > limit) break;
            out.push_back(text[i]);
            out.push_back(text[i + 1]);
            i += 2;
            continue;
        }
        if (text[i] == '%') {
            // A percent sign is below 40h and so no trail byte; this plain search cannot hit half
            // a character.
            const char* close = std::strchr(text + i + 1, '%');
            if (close) {
                std::string name(static_cast<const char*>(text + i + 1), close);
                for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                if (const char* value = env_get(name.c_str())) {
                    // The value may overshoot the limit and is cut after the loop. Scanning goes
                    // on behind the closing percent sign, so references inside the value are not
                    // expanded.
                    out.append(value);
                    i = static_cast<std::size_t>(close - text) + 1;
                    continue;
                }
            }
        }
        out.push_back(text[i]);
        ++i;
    }
    if (out.size() > limit) {
        // Cut without leaving half of a double-byte character behind.
        std::size_t keep = 0;
        while (keep < limit) {
            std::size_t step = sjis_pair_at(out.c_str(), static_cast<int>(keep)) ? 2 : 1;
            if (keep + step > limit) break;
            keep += step;
        }
        out.resize(keep);
    }
    std::memcpy(text, out.c_str(), out.size() + 1);
    return static_cast<int>(out.size());
}

namespace {

// Byte classes for the pass over bytes that stay as they are: 0 a single
// byte kept unchanged, 1 a lead byte, 2 anything that needs a look.
struct CleanClasses {
    uint8_t cls[256];
    bool trail[256];
    constexpr CleanClasses() : cls(), trail() {
        for (int c = 0; c < 256; ++c) {
            const auto b = static_cast<uint8_t>(c);
            cls[c] = sjis_is_lead(b) ? 1 : (c >= 0x20 && c <= 0xDF) ? 0 : 2;
            trail[c] = sjis_is_trail(b);
        }
    }
};
constexpr CleanClasses kClean;

}  // namespace

int con_clean_line(char* text) {
    // Most lines need no change at all: pass over single bytes and pairs
    // that stay as they are until the first byte that needs a look.
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    std::size_t r = 0;
    for (;;) {
        // The final zero is class 2, so the pass ends there at the latest, and the look at p[r +
        // 1] after a lead byte reads no further than that zero.
        const uint8_t k = kClean.cls[p[r]];
        if (k == 0) {
            ++r;
        } else if (k == 1 && kClean.trail[p[r + 1]]) {
            r += 2;
        } else {
            break;
        }
    }
    std::size_t w = r;
    for (;;) {
        auto c = static_cast<uint8_t>(text[r]);
        if (c == 0) break;
        if (sjis_pair_at(text, static_cast<int>(r))) {
            text[w++] = text[r++];
            text[w++] = text[r++];
            continue;
        }
        if (c == '\r' || c == '\n') {
            text[w] = 0;
            return 1;
        }
        // In "ab\bc" the first pass stops at 2, BS takes w back to 1 and the c lands there, giving
        // "ac".
        if (c == '\b') {
            if (w > 0)
                --w;
            else
                text[w++] = ' ';
            ++r;
            continue;
        }
        text[w++] = (c < 0x20 || c > 0xDF) ? ' ' : static_cast<char>(c);
        ++r;
    }
    text[w] = 0;
    return 0;
}

std::size_t sjis_copy_cut(char* dst, const char* src, std::size_t n) {
    // A text that fits is copied whole.
    const void* zero = std::memchr(src, 0, n + 1);
    if (zero) {
        const std::size_t len = static_cast<std::size_t>(static_cast<const char*>(zero) - src);
        std::memmove(dst, src, len + 1);
        return len;
    }
    std::size_t i = 0;
    while (i < n) {
        if (sjis_pair_at(src, static_cast<int>(i))) {
            // With n = 4, a single byte and two pairs stop at i = 3, since 3 + 2 is over 4; 3
            // bytes are kept.
            if (i + 2 > n) break;
            dst[i] = src[i];
            dst[i + 1] = src[i + 1];
            i += 2;
        } else {
            dst[i] = src[i];
            ++i;
        }
    }
    dst[i] = 0;
    return i;
}

const char* dos_base_name(const char* path) {
    const char* base = path;
    for (int i = 0; path[i]; ++i) {
        if (sjis_pair_at(path, i)) {
            ++i;
            continue;
        }
        // A path that ends in a separator gives an empty text, not nullptr.
        if (path[i] == '\\' || path[i] == '/' || path[i] == ':') base = path + i + 1;
    }
    return base;
}

}  // namespace rova
