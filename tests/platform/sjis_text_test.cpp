// Texts written in UTF-8 in the source and kept in Shift-JIS: the bytes the
// compiler makes for each kind of character, against the run-time
// conversion of the same text.
#include "platform/sjis_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/encoding.h"

namespace rova {
namespace {

// Made by the compiler: usable where a constant is needed.
static_assert(std::string_view("先頭です"_sj) == "\x90\xe6\x93\xaa\x82\xc5\x82\xb7");
static_assert("ﾛｸﾞ"_sj.size() == 3);

TEST(SjisTextTest, EachKindOfCharacterBecomesItsShiftJisBytes) {
    struct Case {
        std::string_view made;
        std::string want;
    } cases[] = {
        {"ASCII, 1-2"_sj, "ASCII, 1-2"},
        {"ﾛｸﾞﾌｧｲﾙ"_sj, "\xdb\xb8\xde\xcc\xa7\xb2\xd9"},           // half-width katakana: one byte each
        {"終了してもいいですか(Y/N)"_sj, utf8_to_sjis("終了してもいいですか(Y/N)")},
        {"＜発言削除＞ ─┌"_sj, utf8_to_sjis("＜発言削除＞ ─┌")},
        {"～∥－￢"_sj, utf8_to_sjis("～∥－￢")},                      // the characters CP932 maps its own way
        {"－会議室"_sj, "\x81\x7c\x89\xef\x8b\x63\x8e\xba"},             // the service's texts, byte for byte
        {"ｸﾘｯﾌﾟﾎﾞｰﾄﾞ"_sj, "\xb8\xd8\xaf\xcc\xdf\xce\xde\xb0\xc4\xde"},
        {"☆＊＜＞：（）　"_sj, "\x81\x99\x81\x96\x81\x83\x81\x84\x81\x46\x81\x69\x81\x6a\x81\x40"},
        {"\x85\x40ｱ"_sj, "\x85\x40\xb1"},                                // an FM-R form written as escapes
        {""_sj, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(std::string(c.made), c.want) << c.want;
}

TEST(SjisTextTest, TheSameTextIsOneArrayAndEndsWithAZero) {
    const char* a = "未読"_sj;
    const char* b = "未読"_sj;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a[4], '\0');
    EXPECT_STREQ("未読"_sj.c_str(), utf8_to_sjis("未読").c_str());
}

}  // namespace
}  // namespace rova
