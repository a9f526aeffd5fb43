// The text forms of the exports checked by undoing them: encoded words and
// quoted-printable decoded back to the text, line lengths within the limits
// of the mail standards, control sequences gone, JSON strings escaped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/mail_text.h"

namespace rova {
namespace {

// Holds small decoders, written apart from the exporter, that turn its output back into text, so
// that a test can compare the result with what went in. lines_of splits the output so that each
// physical line can be measured; a final line break adds no empty line. decode_field builds on it,
// on unbase64 and on valid_utf8 to read a folded header field, and unqp undoes quoted-printable.
// Where the exact output matters, as with dates, quoting and escapes, the tests compare it
// literally.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> v;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        v.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return v;
}

// Each character adds 6 bits, and a byte is taken off the top once 8 are waiting. "SGk=" gives 18
// and 6, 12 bits, of which the upper 8 are 72 'H'; 36 brings the remaining 4 to 10, giving 105
// 'i'. The input must hold only alphabet characters up to the padding.
std::string unbase64(const std::string& in) {
    static const std::string kAlpha = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned v = 0;
    int bits = 0;
    for (char c : in) {
        if (c == '=') break;
        v = (v << 6) | static_cast<unsigned>(kAlpha.find(c));
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Bits already written stay in v above the new byte; the mask cuts them off.
            out += static_cast<char>((v >> bits) & 0xFF);
        }
    }
    return out;
}

bool valid_utf8(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<uint8_t>(s[i]);
        const std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // 0x80 to 0xBF can only continue a character, and 0xC0 and 0xC1 would start an overlong
        // form, so none of them may lead.
        if (c >= 0x80 && c < 0xC2) return false;
        // The length comes from the lead byte, so a character cut off at the end of a word is
        // caught before the bytes behind it are read.
        if (i + n > s.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// The value of a header field with its encoded words decoded, each word
// checked to hold whole characters.
std::string decode_field(const std::string& field, const std::string& name) {
    std::string value;
    for (const std::string& l : lines_of(field)) {
        EXPECT_LE(l.size(), 76u) << l;
        // The first line loses "Name: ", the name and two characters; a continuation line loses
        // only its folding blank. Blanks between neighbouring encoded words are not part of the
        // text, so the pieces are joined directly.
        std::string part = value.empty() ? l.substr(name.size() + 2) : l.substr(1);
        EXPECT_EQ(part.rfind("=?UTF-8?B?", 0), 0u) << l;
        EXPECT_EQ(part.substr(part.size() - 2), "?=") << l;
        // "=?UTF-8?B?" takes 10 characters and "?=" another 2, hence the 12. Each line must hold
        // exactly one encoded word.
        const std::string bytes = unbase64(part.substr(10, part.size() - 12));
        EXPECT_TRUE(valid_utf8(bytes)) << l;
        value += bytes;
    }
    return value;
}

TEST(HeaderField, JapaneseSubjectsBecomeWordsOfWholeCharacters) {
    for (const std::string& subject : {std::string("例会の件"), std::string("Re:新型車両の試運転について、もう少し詳しく"
                                                                             "教えていただけませんか。写真もあります"),
                                      std::string("mixed ASCII とかな 😀 and more text to make it long enough")}) {
        const std::string f = header_field("Subject", subject);
        ASSERT_EQ(f.back(), '\n');
        EXPECT_EQ(decode_field(f, "Subject"), subject);
    }
}

TEST(HeaderField, PlainAsciiStaysAndIsFoldedAtBlanks) {
    EXPECT_EQ(header_field("Subject", "Meeting"), "Subject: Meeting\n");
    std::string long_text;
    for (int i = 0; i < 30; ++i) long_text += "word" + std::to_string(i) + " ";
    // The blank after the last word goes, so that the text ends in a word.
    long_text.pop_back();
    const std::string f = header_field("X-ROVA-Log", long_text);
    std::string unfolded;
    for (const std::string& l : lines_of(f)) {
        EXPECT_LE(l.size(), 78u) << l;
        // A fold puts the line break before a blank and keeps that blank at the start of the next
        // line, so joining the lines as they are restores the text.
        unfolded += l;
    }
    // Makes sure the text really was folded; on a single line the check of the joined text would
    // prove little.
    EXPECT_GT(lines_of(f).size(), 1u);
    EXPECT_EQ(unfolded, "X-ROVA-Log: " + long_text);
    // Something that reads as an encoded word is encoded itself.
    EXPECT_EQ(decode_field(header_field("Subject", "=?x?="), "Subject"), "=?x?=");
}

TEST(HeaderPhrase, NamesAsWordsQuotedOrEncoded) {
    EXPECT_EQ(header_phrase("Hanako Sato"), "Hanako Sato");
    EXPECT_EQ(header_phrase("Sato, Hanako \"H\""), "\"Sato, Hanako \\\"H\\\"\"");
    const std::string enc = header_phrase("山田　花子");
    EXPECT_EQ(enc.rfind("=?UTF-8?B?", 0), 0u);
    EXPECT_EQ(unbase64(enc.substr(10, enc.size() - 12)), "山田　花子");
}

std::string unqp(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;  // soft break
        } else {
            // Two hex digits follow the sign, so "=E3" becomes the byte 0xE3. The loop's own step
            // passes the '=', the 2 added here the digits.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

TEST(QuotedPrintable, LongLinesSignsAndTrailingBlanksRoundTrip) {
    std::string text;
    // 400 characters of 3 bytes each become 3600 characters of "=XX" on one line, which only soft
    // breaks can bring within the limit.
    for (int i = 0; i < 400; ++i) text += "あ";
    text += "\na=b c \nlast\t\n\n";
    const std::string qp = quoted_printable(text);
    for (const std::string& l : lines_of(qp)) {
        EXPECT_LE(l.size(), 76u) << l;
        EXPECT_TRUE(l.empty() || (l.back() != ' ' && l.back() != '\t')) << l;
        for (char c : l) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << l;
    }
    EXPECT_EQ(unqp(qp), text);
}

TEST(ExportText, ControlSequencesAndBytesAreLeftOut) {
    EXPECT_EQ(export_text("\x1b[31mred\x1b[0m plain"), "red plain");
    // The literal is split after \x1b because a hex escape takes every hex digit that follows, and
    // both '7' and 'c' are hex digits.
    EXPECT_EQ(export_text("a\x1b[=3lb\x1b" "7c"), "abc");  // console modes, a lone ESC pair
    EXPECT_EQ(export_text("tab\there \b\nnext\x7f\x01"), "tab\there \nnext");
    EXPECT_EQ(export_text("\x82\xa0"), "あ");
}

TEST(JsonEscape, QuotesControlsAndBrokenUtf8) {
    EXPECT_EQ(json_escape("a\"b\\c\nd\te\x01"), "a\\\"b\\\\c\\nd\\te\\u0001");
    EXPECT_EQ(json_escape("ok \xe3\x81\x82"), "ok \xe3\x81\x82");
    // Each byte that belongs to no whole character gets its own U+FFFD: two for the cut-off
    // \xe3\x81, one for \xff.
    EXPECT_EQ(json_escape("bad \xe3\x81 \xff"), "bad \xEF\xBF\xBD\xEF\xBF\xBD \xEF\xBF\xBD");
}

// Seconds that are not given are written as 00, and a date without a time as midnight. The asctime
// form pads the day with a blank, not a zero.
TEST(MailDates, RfcAndMboxForms) {
    const MessageDate d{1995, 1, 2, 12, 34};
    EXPECT_EQ(rfc5322_date(d), "Mon, 02 Jan 1995 12:34:00 +0900");
    EXPECT_EQ(asctime_date(d), "Mon Jan  2 12:34:00 1995");
    EXPECT_EQ(rfc5322_date(MessageDate{2000, 2, 29}), "Tue, 29 Feb 2000 00:00:00 +0900");
}

}  // namespace
}  // namespace rova
