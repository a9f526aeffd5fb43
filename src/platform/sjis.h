// Shift-JIS byte classes and code conversion.
//
// A lead byte is 81h-9Fh or E0h-FCh, a trail byte 40h-7Eh or 80h-FCh. A
// double-byte character is a lead byte followed by a trail byte; anything
// else is a single byte.
#pragma once

#include <cstdint>

namespace rova {

constexpr bool sjis_is_lead(uint8_t c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

constexpr bool sjis_is_trail(uint8_t c) {
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

// True when text[i] and text[i+1] form a double-byte character. The caller
// guarantees text[i] is readable; text[i+1] is read only after a lead byte,
// so a zero-terminated text is never read past its zero.
inline bool sjis_pair_at(const char* text, int i) {
    return sjis_is_lead(static_cast<uint8_t>(text[i])) &&
           sjis_is_trail(static_cast<uint8_t>(text[i + 1]));
}

// Shift-JIS pair to its JIS X 0208 code (row byte * 256 + cell byte).
constexpr uint16_t sjis_to_jis(uint8_t lead, uint8_t trail) {
    int j1 = (lead - (lead <= 0x9F ? 0x71 : 0xB1)) * 2 + 1;
    int t = trail > 0x7F ? trail - 1 : trail;
    int j2;
    if (t >= 0x9E) {
        j2 = t - 0x7D;
        j1 += 1;
    } else {
        j2 = t - 0x1F;
    }
    return static_cast<uint16_t>(((j1 & 0xFF) << 8) | (j2 & 0xFF));
}

// JIS X 0208 code back to its Shift-JIS pair (lead * 256 + trail).
constexpr uint16_t jis_to_sjis(uint16_t jis) {
    int j1 = jis >> 8, j2 = jis & 0xFF;
    int lead = ((j1 - 0x21) >> 1) + 0x81;
    if (lead > 0x9F) lead += 0x40;
    int trail;
    if (j1 & 1) {
        trail = j2 + 0x1F;
        if (trail >= 0x7F) trail += 1;
    } else {
        trail = j2 + 0x7E;
    }
    return static_cast<uint16_t>(((lead & 0xFF) << 8) | (trail & 0xFF));
}

}  // namespace rova
