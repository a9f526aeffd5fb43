// The program's CP932 table converts exactly as the C library's iconv does,
// on every code and every character, and the UTF-8 reader around it drops
// what iconv refuses: the same texts come out as when each character went
// through iconv.
#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>

#include "platform/cp932_table.h"
#include "platform/encoding.h"
#include "platform/sjis.h"

namespace rova {
namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // iconv's output for the whole input, or false when it refuses it.
    bool convert(std::string_view in, std::string* out) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buf[32];
        char* ip = const_cast<char*>(in.data());
        char* op = buf;
        size_t il = in.size(), ol = sizeof buf;
        if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
        out->assign(buf, op);
        return true;
    }

private:
    iconv_t cd_;
};

std::string utf8_of(char32_t u) {
    std::string s;
    if (u < 0x80) {
        s += static_cast<char>(u);
    } else if (u < 0x800) {
        s += static_cast<char>(0xC0 | (u >> 6));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        s += static_cast<char>(0xE0 | (u >> 12));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (u >> 18));
        s += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (u & 0x3F));
    }
    return s;
}

TEST(Cp932TableTest, EveryCodeReadsAsIconvReadsIt) {
    Iconv from_cp932("UTF-8", "CP932");
    ASSERT_TRUE(from_cp932.ok());
    std::string want;
    int mapped = 0;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        // The FM-R forms 85xxh are ours, not CP932's (EncodingTest has them).
        if (!sjis_is_lead(static_cast<uint8_t>(lead)) || lead == 0x85) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (!sjis_is_trail(static_cast<uint8_t>(trail))) continue;
            const char code[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            const bool known = from_cp932.convert(std::string_view(code, 2), &want);
            if (known) ++mapped;
            else want = "・";
            ASSERT_STREQ(sjis_pair_text(static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)).utf8, want.c_str())
                << std::hex << lead << " " << trail;
            ASSERT_EQ(sjis_to_utf8(std::string_view(code, 2)), want) << std::hex << lead << " " << trail;
        }
    }
    EXPECT_GT(mapped, 9000);
    for (int b = 0x20; b <= 0xDF; ++b) {
        if (b >= 0x7F && b <= 0xA0) continue;
        const char code[1] = {static_cast<char>(b)};
        ASSERT_TRUE(from_cp932.convert(std::string_view(code, 1), &want)) << b;
        EXPECT_STREQ(sjis_byte_text(static_cast<uint8_t>(b)).utf8, want.c_str()) << b;
    }
}

TEST(Cp932TableTest, EveryCharacterIsWrittenAsIconvWritesIt) {
    Iconv to_cp932("CP932", "UTF-8");
    ASSERT_TRUE(to_cp932.ok());
    std::string want;
    int held = 0;
    for (char32_t u = 0; u <= 0x10FFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const std::string in = utf8_of(u);
        if (to_cp932.convert(in, &want)) ++held;
        else want.clear();
        ASSERT_EQ(utf8_to_sjis(in), want) << std::hex << static_cast<uint32_t>(u);
        const int32_t code = cp932_encode(u);
        ASSERT_EQ(code < 0 ? 0 : code > 0xFF ? 2 : 1, static_cast<int>(want.size())) << std::hex << static_cast<uint32_t>(u);
    }
    EXPECT_GT(held, 9000);
}

// Sequences of the right shape that are no character: too long a form, a
// surrogate, beyond U+10FFFF. iconv refuses each; the whole sequence goes.
TEST(Cp932TableTest, MisformedSequencesAreDroppedWhole) {
    Iconv to_cp932("CP932", "UTF-8");
    ASSERT_TRUE(to_cp932.ok());
    std::string want;
    for (int a = 0xC0; a <= 0xF7; ++a) {
        for (int b = 0x80; b <= 0xBF; ++b) {
            std::string seq = {static_cast<char>(a), static_cast<char>(b)};
            if (a >= 0xE0) seq += '\x80';
            if (a >= 0xF0) seq += '\xBF';
            const std::string got = utf8_to_sjis(seq + "z");
            if (to_cp932.convert(seq, &want)) EXPECT_EQ(got, want + "z") << std::hex << a << " " << b;
            else EXPECT_EQ(got, "z") << std::hex << a << " " << b;
        }
    }
}

// Mixed texts, broken sequences among them, against the conversion as it was
// done with iconv: each whole sequence through iconv, a broken one losing
// its first byte only.
std::string reference_utf8_to_sjis(Iconv& cd, std::string_view s) {
    std::string out, one;
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<uint8_t>(s[i]);
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        for (size_t k = 1; k < len; ++k)
            if (i + k >= s.size() || (static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) len = 0;
        if (len == 0) {
            ++i;
            continue;
        }
        if (cd.convert(s.substr(i, len), &one)) out += one;
        i += len;
    }
    return out;
}

TEST(Cp932TableTest, MixedTextsAgreeWithTheIconvConversion) {
    Iconv to_cp932("CP932", "UTF-8");
    ASSERT_TRUE(to_cp932.ok());
    // Pieces a text is made of: characters CP932 holds and lacks, and parts
    // of sequences.
    const std::string pieces[] = {"a", "\\", "~", "表", "ｶ", "¥", "‾", "−", "😀", "\xE3", "\xE3\x81", "\x81",
                                  "\xC1\x81", "\xED\xA0\x80", "\xF8", "\xFF", "\xF4\x90\x80\x80", "\xE0\x80\x80"};
    std::mt19937 rng(1995);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int count = static_cast<int>(rng() % 8);
        for (int k = 0; k < count; ++k) text += pieces[rng() % std::size(pieces)];
        ASSERT_EQ(utf8_to_sjis(text), reference_utf8_to_sjis(to_cp932, text)) << testing::PrintToString(text);
    }
}

// The searches work at compile time, for texts converted there.
static_assert(cp932_decode(0x8140) == 0x3000);
static_assert(cp932_encode(U'表') == 0x955C);
static_assert(cp932_encode(0xFF61) == 0xA1);
static_assert(cp932_encode(U'😀') == -1);

}  // namespace
}  // namespace rova
