// Text typed or read in UTF-8 becomes CP932: characters CP932 lacks and
// broken sequences are dropped, and a broken sequence never takes the
// bytes after it along.
#include <gtest/gtest.h>

#include <string>

#include "platform/encoding.h"

namespace rova {
namespace {

TEST(EncodingTest, Utf8ToShiftJis) {
    struct Row {
        const char* name;
        std::string utf8;
        std::string sjis;
    } rows[] = {
        {"ascii", "abc", "abc"},
        {"kanji and kana", "表示ｶﾅ", "\x95\x5C\x8E\xA6\xB6\xC5"},
        {"lead byte without its tail", "\xE3" "a", "a"},
        {"cut three-byte sequence", "\xE3\x81" "b", "b"},
        {"stray continuation byte", "\x95" "x", "x"},
        {"kanji, broken sequence, ascii", "表\xF0x", "\x95\x5C" "x"},
        {"character CP932 lacks", "a\xF0\x9F\x98\x80" "b", "ab"},  // an emoji
        {"at the very end", "z\xE3", "z"},
    };
    for (const Row& r : rows) EXPECT_EQ(utf8_to_sjis(r.utf8), r.sjis) << r.name;
}

}  // namespace
}  // namespace rova
