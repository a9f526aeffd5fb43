// Texts written once, in UTF-8, in the source, and kept in Shift-JIS: the
// conversion is made when the program is compiled, over the program's CP932
// table (cp932_table.h).
//
//   constexpr const char* kMsgTop = "先頭です"_sj;   // zero-terminated Shift-JIS
//   line.starts("＞"_sj);                            // or a std::string_view
//
// "..."_sj is a static array of the Shift-JIS bytes and their zero: it
// converts to const char* and to std::string_view, and the same text
// written twice is one array. A character CP932 lacks stops the compiler
// (at text_has_a_character_cp932_lacks). ASCII stays as it is, half-width
// katakana (U+FF61-U+FF9F) become single bytes A1h-DFh.
//
// The FM-R's double-byte forms (lead byte 85h, half-width letters and
// digits drawn in two cells) have no Unicode character of their own. A text
// with one writes its two bytes as escapes, "\x85\x40": a byte that cannot
// begin a UTF-8 character (80h-BFh) is copied as it stands, and when it is a
// Shift-JIS lead byte (81h-9Fh) the byte after it goes with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/cp932_table.h"

namespace rova {
namespace sjis_text_detail {

// Not constexpr: a conversion that reaches it is no constant, and the
// compiler names it.
void text_has_a_character_cp932_lacks();
void text_is_broken_utf8();

constexpr uint16_t code_of(char32_t u) {
    const int32_t code = cp932_encode(u);
    if (code < 0) text_has_a_character_cp932_lacks();
    return static_cast<uint16_t>(code);
}

// Converts the UTF-8 text s[0..n) into out (nullptr: only counts); the
// number of Shift-JIS bytes.
constexpr std::size_t convert(const char* s, std::size_t n, char* out) {
    std::size_t o = 0;
    auto put = [&](uint8_t b) {
        if (out) out[o] = static_cast<char>(b);
        ++o;
    };
    for (std::size_t i = 0; i < n;) {
        const auto c = static_cast<uint8_t>(s[i]);
        if (c < 0x80) {
            put(c);
            ++i;
            continue;
        }
        if (c < 0xC0) {  // an escaped Shift-JIS byte, and its trail after a lead
            put(c);
            ++i;
            if (c >= 0x81 && c <= 0x9F && i < n) put(static_cast<uint8_t>(s[i++]));
            continue;
        }
        const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        if (i + static_cast<std::size_t>(len) > n) text_is_broken_utf8();
        char32_t u = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
        for (int k = 1; k < len; ++k) {
            const auto t = static_cast<uint8_t>(s[i + static_cast<std::size_t>(k)]);
            if ((t & 0xC0) != 0x80) text_is_broken_utf8();
            u = u << 6 | (t & 0x3F);
        }
        i += static_cast<std::size_t>(len);
        if (u >= 0xFF61 && u <= 0xFF9F) {
            put(static_cast<uint8_t>(u - 0xFF61 + 0xA1));
            continue;
        }
        const uint16_t code = code_of(u);
        if (code > 0xFF) put(static_cast<uint8_t>(code >> 8));
        put(static_cast<uint8_t>(code & 0xFF));
    }
    return o;
}

template <std::size_t N>
struct Utf8Literal {
    char chars[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
    }
};

}  // namespace sjis_text_detail

// The Shift-JIS bytes of a text and their zero.
template <std::size_t N>
struct SjisText {
    char bytes[N]{};
    constexpr operator const char*() const { return bytes; }
    constexpr operator std::string_view() const { return {bytes, N - 1}; }
    constexpr const char* c_str() const { return bytes; }
    constexpr std::size_t size() const { return N - 1; }
};

namespace sjis_text_detail {

template <Utf8Literal S>
consteval auto to_sjis() {
    constexpr std::size_t n = convert(S.chars, sizeof S.chars - 1, nullptr);
    SjisText<n + 1> t;
    convert(S.chars, sizeof S.chars - 1, t.bytes);
    return t;
}

template <Utf8Literal S>
struct Stored {
    static constexpr auto text = to_sjis<S>();
};

}  // namespace sjis_text_detail

template <sjis_text_detail::Utf8Literal S>
constexpr const auto& operator""_sj() {
    return sjis_text_detail::Stored<S>::text;
}

}  // namespace rova
