// Telling Shift-JIS, UTF-8 and EUC-JP apart, converting a log line to
// Shift-JIS with the file offset of every byte delivered, and Shift-JIS
// back into the other two.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/encoding.h"
#include "platform/text_codec.h"

namespace rova {
namespace {

using E = TextEncoding;

// One decoded line in a form that gtest can compare and print: the Shift-JIS byte sjis[k] came
// from the input offset from[k], so both members have the same length. Checks that only care about
// the text read sjis alone.
struct Decoded {
    std::string sjis;
    std::vector<int> from;
};

Decoded decode(E enc, const std::string& line) {
    // Both buffers are sized by the input, which relies on decoding never making a line longer. A
    // kana of three UTF-8 bytes becomes two, a half-width katakana becomes one, and a byte that
    // begins nothing is replaced by a single byte.
    std::vector<uint8_t> out(line.size() + 1);
    std::vector<uint16_t> from(line.size() + 1);
    const std::size_t n =
        decode_log_line(enc, reinterpret_cast<const uint8_t*>(line.data()), line.size(), out.data(), from.data());
    // Only the first n bytes were delivered. The rest of the buffer is zero filling and must not
    // reach the comparison.
    Decoded d{std::string(out.begin(), out.begin() + static_cast<long>(n)), {}};
    for (std::size_t k = 0; k < n; ++k) d.from.push_back(from[k]);
    return d;
}

// Offsets count bytes of the input line, not of the result. In the kana row the character starts
// at 1 and takes three bytes, so its two Shift-JIS bytes map to 1 and 2 and the LF after it to 4.
// A byte order mark delivers nothing, yet the text after it still starts at 3. A character without
// a CP932 form becomes a two-byte mark, a byte that begins nothing a one-byte mark.
TEST(TextCodecTest, LogLinesBecomeShiftJisWithTheirFileOffsets) {
    struct Row {
        const char* name;
        E enc;
        std::string in;
        std::string sjis;
        std::vector<int> from;
    } rows[] = {
        // The second byte of a character maps to the byte after its first.
        {"kana", E::utf8, "a\xE3\x81\x82\n", "a\x82\xA0\n", {0, 1, 2, 4}},
        {"half-width katakana", E::utf8, "\xEF\xBD\xB1z", "\xB1z", {0, 3}},
        {"wave dash as another converter writes it", E::utf8, "\xE3\x80\x9C", "\x81\x60", {0, 1}},
        {"two-byte character that is a pair", E::utf8, "\xC2\xA7", "\x81\x98", {0, 1}},
        {"no CP932 form (an emoji)", E::utf8, "\xF0\x9F\x98\x80" "b", "\x81\x45" "b", {0, 1, 4}},
        {"byte order mark", E::utf8, "\xEF\xBB\xBF" "ab", "ab", {3, 4}},
        {"a byte that begins nothing", E::utf8, "\xFF\xE3\x81\x82", "\xA5\x82\xA0", {0, 1, 2}},
        // One bad byte in a line of UTF-8 is damage, not another encoding.
        {"damaged UTF-8 line", E::utf8, "\xE3\x81\x82\xE3\x81\x84\x82\xE3\x81\x86", "\x82\xA0\x82\xA2\xA5\x82\xA4",
         {0, 1, 3, 4, 6, 7, 8}},
        {"a Shift-JIS line in a UTF-8 log", E::utf8, "\x83\x65\x83\x58\x83\x67\r\n", "\x83\x65\x83\x58\x83\x67\r\n",
         {0, 1, 2, 3, 4, 5, 6, 7}},
        {"EUC-JP kana, kanji, half-width", E::euc_jp, "\xA4\xA2\xB4\xC1\x8E\xB1", "\x82\xA0\x8A\xBF\xB1",
         {0, 1, 2, 3, 4}},
        {"JIS X 0212 has no CP932 form", E::euc_jp, "\x8F\xB0\xA1" "c", "\x81\x45" "c", {0, 1, 3}},
        {"EUC-JP byte that begins nothing", E::euc_jp, "\x80\xA4\xA2", "\xA5\x82\xA0", {0, 1, 2}},
        {"a UTF-8 line in an EUC-JP log", E::euc_jp, "\xE3\x81\x82\n", "\x82\xA0\n", {0, 1, 3}},
        {"a Shift-JIS line in an EUC-JP log", E::euc_jp, "\x82\xA0\x82\xA2", "\x82\xA0\x82\xA2", {0, 1, 2, 3}},
        {"Shift-JIS is copied", E::sjis, "\xFF\x82", "\xFF\x82", {0, 1}},
    };
    // Text and offsets are checked apart, so a failure shows whether the conversion or only the
    // mapping is wrong.
    for (const Row& r : rows) {
        const Decoded d = decode(r.enc, r.in);
        EXPECT_EQ(d.sjis, r.sjis) << r.name;
        EXPECT_EQ(d.from, r.from) << r.name;
    }
}

// A line longer than one decoding is cut between characters.
TEST(TextCodecTest, WholeLinesOfAnyLength) {
    // The repeated phrase has eight double-byte and five ASCII characters, 21 bytes in Shift-JIS.
    // The odd length shifts the characters against any fixed cut position from one repeat to the
    // next, so a cut inside a character would show up.
    std::string sjis_line;
    while (sjis_line.size() < 3 * kDecodeLineMax) sjis_line += utf8_to_sjis("長い行、ASCIIも少し。");
    for (E enc : {E::utf8, E::euc_jp}) {
        std::string got;
        log_line_to_sjis(enc, sjis_to_text(enc, sjis_line) + "\r\n", &got);
        // Compared with == inside EXPECT_TRUE so that a failure prints the encoding and the
        // length, not thousands of bytes.
        EXPECT_TRUE(got == sjis_line + "\r\n") << text_encoding_name(enc) << ": " << got.size() << " bytes";
    }
}

TEST(TextCodecTest, EncodingOfALog) {
    // The first line is four double-byte characters and CR LF, 10 bytes. The mixed UTF-8 row
    // depends on this: its substr(0, 10) takes exactly that line.
    const std::string sjis_text = utf8_to_sjis("ログイン\r\n会議室の発言一覧です。\r\n");
    const std::string utf8_text = "ログイン\r\n会議室の発言一覧です。\r\n";
    // There is no EUC-JP literal, so this sample is only as good as sjis_to_text(), which has its
    // own test below.
    const std::string euc_text = sjis_to_text(E::euc_jp, sjis_text);
    struct Row {
        const char* name;
        std::string sample;
        E want;
    } rows[] = {
        {"ASCII only", "Enter User ID >\r\nPassword >\r\n", E::sjis},
        {"Shift-JIS", sjis_text, E::sjis},
        {"UTF-8", utf8_text, E::utf8},
        {"EUC-JP", euc_text, E::euc_jp},
        {"UTF-8 byte order mark", "\xEF\xBB\xBF" "abc\r\n", E::utf8},
        // "ﾃｽ" in Shift-JIS is valid UTF-8 ("ý"), "ﾆｭｰｽ" valid EUC-JP.
        {"Shift-JIS half-width katakana", utf8_to_sjis("ﾃｽ\r\nﾆｭｰｽ\r\nﾒｰﾙ\r\n"), E::sjis},
        {"UTF-8 with one Shift-JIS line", utf8_text + sjis_text.substr(0, 10) + "\r\n" + utf8_text, E::utf8},
        {"EUC-JP with a line of garbage", euc_text + "\x80\x80\r\n" + euc_text, E::euc_jp},
    };
    // Plain ASCII reads the same in all three encodings, and the expected answer for it is
    // Shift-JIS. One foreign or broken line must not outvote the rest of a sample.
    for (const Row& r : rows) EXPECT_EQ(detect_log_encoding(r.sample), r.want) << r.name;
}

// Shift-JIS into UTF-8 or EUC-JP and back through the line decoder gives
// the same bytes.
TEST(TextCodecTest, ShiftJisToTheOtherEncodingsAndBack) {
    const std::string text = utf8_to_sjis("ABC あア漢字　－＜＞「」①Ⅰ ｶﾀｶﾅ\r\n");
    // In EUC-JP a half-width katakana takes two bytes, 8E and its Shift-JIS byte, so B1 becomes 8E
    // B1.
    EXPECT_EQ(sjis_to_text(E::euc_jp, utf8_to_sjis("あ漢ｱ")), "\xA4\xA2\xB4\xC1\x8E\xB1");
    EXPECT_EQ(sjis_to_text(E::sjis, text), text);
    for (E enc : {E::utf8, E::euc_jp}) {
        SCOPED_TRACE(text_encoding_name(enc));
        EXPECT_EQ(decode(enc, sjis_to_text(enc, text)).sjis, text);
    }
    // Bytes that are no character, and a pair EUC-JP has no row for.
    EXPECT_EQ(sjis_to_text(E::euc_jp, "\x80\xFA\x40"), "\x8E\xA5\xA1\xA6");
}

TEST(TextCodecTest, EncodingNames) {
    struct Row {
        const char* name;
        bool ok;
        E want;
    } rows[] = {
        {"sjis", true, E::sjis},     {"Shift_JIS", true, E::sjis},  {"CP932", true, E::sjis},
        {"utf-8", true, E::utf8},    {"UTF8", true, E::utf8},       {"euc-jp", true, E::euc_jp},
        {"EUCJP", true, E::euc_jp},  {"auto", false, E::sjis},      {"", false, E::sjis},
        {"utf-16", false, E::sjis},
    };
    for (const Row& r : rows) {
        // Rejected names also want sjis, the starting value, so a failed parse must not leave
        // another encoding behind.
        E got = E::sjis;
        EXPECT_EQ(parse_text_encoding(r.name, &got), r.ok) << r.name;
        EXPECT_EQ(got, r.want) << r.name;
    }
    ::setenv("ROVA_LOG_ENCODING", "euc-jp", 1);
    // The variable changes between the calls within one process, so its value must be read anew at
    // each call.
    EXPECT_EQ(env_log_encoding(), E::euc_jp);
    ::setenv("ROVA_LOG_ENCODING", "latin1", 1);
    // An unknown name gives the same answer as an unset variable.
    EXPECT_EQ(env_log_encoding(), std::nullopt);
    ::unsetenv("ROVA_LOG_ENCODING");
    EXPECT_EQ(env_log_encoding(), std::nullopt);
}

}  // namespace
}  // namespace rova
