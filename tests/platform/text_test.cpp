// The console layer's text utilities: environment references and line
// cleaning.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/encoding.h"
#include "platform/env.h"
#include "platform/text.h"

namespace rova {
namespace {

std::string expand(const std::string& text, size_t capacity = 300) {
    std::string buf = text;
    buf.resize(capacity > text.size() + 1 ? capacity : text.size() + 1, '\0');
    const int n = con_expand_env(buf.data(), capacity);
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(buf.c_str()));
    return buf.c_str();
}

TEST(ExpandEnv, ReferencesAndLimits) {
    env_set("ROVA_T1", "value");
    env_set("ROVA_T2", nullptr);
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"%ROVA_T1%", "value"},
        {"a%rova_t1%b", "avalueb"},                // names are upper-cased
        {"%ROVA_T2%x%ROVA_T1%", "%ROVA_T2%xvalue"},  // an undefined name keeps its %s
        {"100%", "100%"},
        {"%%", "%%"},
        {utf8_to_sjis("表%ROVA_T1%"), utf8_to_sjis("表value")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(expand(c.in), c.out);
    }
    env_set("ROVA_T1", std::string(300, 'v').c_str());
    EXPECT_EQ(expand("%ROVA_T1%").size(), 257u);
    EXPECT_EQ(expand("%ROVA_T1%", 10), std::string(9, 'v'));
    // A cut never leaves half a double-byte character.
    EXPECT_EQ(expand(utf8_to_sjis("あいう"), 6), utf8_to_sjis("あい"));
    env_set("ROVA_T1", nullptr);
}

TEST(CleanLine, ControlBytesBackspacesAndLineEnds) {
    struct Case {
        std::string in, out;
        int result;
    };
    const Case cases[] = {
        {"abc", "abc", 0},
        {"ab\r\ncd", "ab", 1},
        {"ab\ncd", "ab", 1},
        {"ab\bc", "ac", 0},
        {"\bab", " ab", 0},
        {"a\tb\x1b" "c\xFF", "a b c ", 0},
        {utf8_to_sjis("表示"), utf8_to_sjis("表示"), 0},  // pairs stay, trail bytes included
        {"\x81", "\x81", 0},  // a lone lead byte up to DFh stays
        {"\xE0", " ", 0},      // above DFh it is a blank
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string buf = c.in;
        EXPECT_EQ(con_clean_line(buf.data()), c.result);
        EXPECT_EQ(std::string(buf.c_str()), c.out);
    }
}

}  // namespace
}  // namespace rova
