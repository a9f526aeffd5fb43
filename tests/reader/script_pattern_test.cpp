// The pattern language: one condition against subject lines, with captures.
#include "reader/script_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/encoding.h"

namespace rova {
namespace {

// Subject lines after the first, from a list.
class ListLines : public PatternLines {
public:
    explicit ListLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
    // The pointer refers to the stored string, so it stays good as long as this object lives; null
    // means that there is no further line.
    const char* next_line() override {
        if (next_ >= lines_.size()) return nullptr;
        return lines_[next_++].c_str();
    }

private:
    std::vector<std::string> lines_;
    size_t next_ = 0;
};

struct Recorded : PatternCaptures {
    // Copies exactly len bytes, so no closing zero is assumed: capture 1 with text 12 and width 5
    // is kept as 1=12/5. The width is the one the condition asks for, not the length taken.
    void capture(int number, const char* text, int len, int width) override {
        got.push_back(std::to_string(number) + "=" + std::string(text, static_cast<size_t>(len)) + "/" +
                      std::to_string(width));
    }
    std::vector<std::string> got;
};

struct Case {
    const char* name;
    std::string cond;
    std::vector<std::string> lines;  // the first is the subject
    bool matched;
    // Compared only when matched is true, as is captures; rows that expect a mismatch hold 0 and
    // an empty list as fillers.
    int moved;
    std::vector<std::string> captures;  // number=text/width, in the order taken
};

// The matcher gets Shift-JIS, while this source is UTF-8. Widths count bytes: あ takes two, so {*3}
// over aあい takes aあ.
std::string sj(const char* utf8) { return utf8_to_sjis(utf8); }

// For '*', repeated signs and a number differ: {**}X needs exactly two bytes and refuses aX, while
// {*2}X accepts one or two. For '?' a number is exact as well, so {?3} refuses ab. The width
// behind the slash is the count of signs or the number written, so {###} reports 3. A '?' that
// cuts あ in half still matches, but the half character is dropped and the capture is empty: 1=/1.
TEST(PatternMatch, Table) {
    const std::vector<Case> cases = {
        {"literal prefix", "abc", {"abcdef"}, true, 0, {}},
        {"literal mismatch", "abd", {"abcdef"}, false, 0, {}},
        {"literal past the line end", "abcd", {"abc"}, false, 0, {}},
        {"empty condition matches", "", {"x"}, true, 0, {}},
        {"condition ends at CR", "ab\rzz", {"abq"}, true, 0, {}},
        // '#': right-aligned, blanks first, no leading zero but in the last place.
        {"# blank blank 0", "{###}", {"  0"}, true, 0, {"1=  0/3"}},
        {"# blank 1 2", "{###}", {" 12"}, true, 0, {"1= 12/3"}},
        {"# 0 1 2", "{###}", {"012"}, false, 0, {}},
        {"# blank 0 7", "{###}", {" 07"}, false, 0, {}},
        {"# stops at a blank after a digit", "{#5} x", {"12 x"}, true, 0, {"1=12/5"}},
        {"# without a digit", "{#3}", {"   "}, false, 0, {}},
        // '*' up to its terminator, which stays for the next element.
        {"*8 up to the colon", "{*8}:", {"ABC:DEF"}, true, 0, {"1=ABC/8"}},
        {"*8 without the colon", "{*8}:", {"ABCDEF"}, false, 0, {}},
        {"* exactly one", "{*}X", {"aX"}, true, 0, {"1=a/1"}},
        {"* exactly one, two there", "{*}X", {"abX"}, false, 0, {}},
        {"** exactly two", "{**}X", {"abX"}, true, 0, {"1=ab/2"}},
        {"** one is too few", "{**}X", {"aX"}, false, 0, {}},
        {"*2 one", "{*2}X", {"aX"}, true, 0, {"1=a/2"}},
        {"*2 two", "{*2}X", {"abX"}, true, 0, {"1=ab/2"}},
        {"* keeps a character whole", "{*3}", {sj("aあい")}, true, 0, {"1=" + sj("aあ") + "/3"}},
        {"* with a double-byte terminator", "{*9}" + sj("："), {sj("名前：値")}, true, 0,
         {"1=" + sj("名前") + "/9"}},
        {"* with an escaped brace terminator", "{*9}\\{", {"ab{c"}, true, 0, {"1=ab/9"}},
        {"* with \\s: a blank ends it", "{*9}\\sz", {"ab  z"}, true, 0, {"1=ab/9"}},
        // Other types.
        {"$ letters", "{$9}1", {"abC1"}, true, 0, {"1=abC/9"}},
        {"% digits", "{%%}x", {"12x"}, true, 0, {"1=12/2"}},
        {"& id characters", "{&9},", {"AB_1.*,"}, true, 0, {"1=AB_1.*/9"}},
        {"? takes any byte, exactly", "{?3}", {"a b"}, true, 0, {"1=a b/3"}},
        {"? exact also with digits", "{?3}", {"ab"}, false, 0, {}},
        {"? splits characters byte by byte", "{?}", {sj("あ")}, true, 0, {"1=/1"}},
        {"captures are numbered", "{%2}-{%2}", {"12-34"}, true, 0, {"1=12/2", "2=34/2"}},
        {"not a capture type", "{xab", {"ab"}, true, 0, {}},
        {"brace at the end", "ab{", {"ab"}, true, 0, {}},
        // Alternatives inside a capture: same capture number, same position.
        {"second spec of a capture", "{#3|$3}X", {"abcX"}, true, 0, {"1=abc/3"}},
        {"third spec of a capture", "{###|$3|%2}X", {"12X"}, true, 0, {"1=12/2"}},
        {"no spec fits", "{#3|$3}X", {"--X"}, false, 0, {}},
        // Alternatives between captures.
        {"first literal alternative", "ab|cd{%2}", {"ab12"}, true, 0, {"1=12/2"}},
        {"second literal alternative", "ab|cd{%2}", {"cd12"}, true, 0, {"1=12/2"}},
        {"no alternative before the capture", "ab|cd{%2}", {"ef12"}, false, 0, {}},
        {"alternative not reached past a capture", "ab{%2}|cd", {"cd12"}, false, 0, {}},
        // Escapes.
        {"escaped backslash", "a\\\\b", {"a\\b"}, true, 0, {}},
        {"escaped bar is a literal", "a\\|b", {"a|b"}, true, 0, {}},
        {"backslash before another byte", "a\\qb", {"a\\qb"}, true, 0, {}},
        {"\\s over blanks, tabs, full-width blanks", "a\\sb", {"a \t" + sj("　") + "b"}, true, 0, {}},
        {"\\s over nothing", "a\\sb", {"ab"}, true, 0, {}},
        {"\\b steps back", "ab\\bbc", {"abc"}, true, 0, {}},
        {"\\b at the start stays", "\\ba", {"a"}, true, 0, {}},
        {"\\l moves to the next line", "ab\\lcd", {"abx", "cd"}, true, 1, {}},
        {"\\n needs the line end", "ab\\ncd", {"abx", "cd"}, false, 0, {}},
        {"\\n at the line end", "ab\\ncd", {"ab", "cd"}, true, 1, {}},
        {"\\n at an LF", "ab\\ncd", {"ab\n", "cd\n"}, true, 1, {}},
        {"no line to move to", "ab\\lcd", {"ab"}, false, 0, {}},
        {"* stops at the LF of a content line", "{*20}\\n", {"abc\n", "x"}, true, 1, {"1=abc/20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The subject goes to pattern_match on its own, so the list starts at the second entry.
        // Each row needs at least one line, or begin() + 1 is invalid.
        ListLines more(std::vector<std::string>(c.lines.begin() + 1, c.lines.end()));
        Recorded rec;
        const PatternResult r = pattern_match(c.cond.c_str(), c.lines[0].c_str(), &more, &rec);
        EXPECT_EQ(r.matched, c.matched);
        // After a mismatch only the flag counts; what was captured before the match broke off is
        // left open.
        if (c.matched) {
            EXPECT_EQ(r.lines_moved, c.moved);
            EXPECT_EQ(rec.got, c.captures);
        }
    }
}

TEST(PatternMatch, CaptureKeepsEightyBytesAndNoHalfCharacter) {
    Recorded rec;
    // 79 single bytes and a double-byte character: the cut at 80 bytes would
    // leave its first half, which is dropped.
    const std::string subject = std::string(79, 'a') + sj("あ") + "b";
    // The subject has 82 bytes and the condition allows 99, so the cut comes from the 80-byte
    // limit and not from the width, which is still reported as 99. The line source can be null
    // because the condition never moves to another line.
    ASSERT_TRUE(pattern_match("{*99}", subject.c_str(), nullptr, &rec).matched);
    ASSERT_EQ(rec.got.size(), 1u);
    EXPECT_EQ(rec.got[0], "1=" + std::string(79, 'a') + "/99");
}

// Captures after the twentieth are still reported, each under number 20, and none is dropped.
TEST(PatternMatch, CaptureNumberStopsAtTwenty) {
    std::string cond, subject;
    for (int i = 0; i < 22; ++i) {
        cond += "{%}";
        // Digits start again after 9, so the entries at index 19, 20 and 21 hold 9, 0 and 1 and
        // can be told apart although they share a number.
        subject += static_cast<char>('0' + i % 10);
    }
    Recorded rec;
    ASSERT_TRUE(pattern_match(cond.c_str(), subject.c_str(), nullptr, &rec).matched);
    ASSERT_EQ(rec.got.size(), 22u);
    EXPECT_EQ(rec.got[19], "20=9/1");
    EXPECT_EQ(rec.got[20], "20=0/1");
    EXPECT_EQ(rec.got[21], "20=1/1");
}

TEST(PatternMatch, MalformedConditionsStayInsideTheirText) {
    // Cut-short specs, lone escapes and lead bytes at the end: each either
    // matches or not, and none reads past its zero (ASan would tell).
    const char* conds[] = {"{", "{#", "{#3", "{#3|", "{#3|$", "{*\\", "\\", "a\\", "\x82", "{*9}\x82",
                           "{?99|", "|", "||{", "{#3}|"};
    // No result is expected of a single condition; the loop passes if the calls return and the
    // captures keep to the bound.
    for (const char* c : conds) {
        SCOPED_TRACE(c);
        ListLines more({"next"});
        Recorded rec;
        (void)pattern_match(c, "12 abc", &more, &rec);
        // With 80 bytes of text and two digits each for number and width, an entry has 2 + 1 + 80
        // + 1 + 2 = 86 bytes, so 90 leaves a little room.
        for (const auto& g : rec.got) EXPECT_LE(g.size(), 90u);
    }
}

}  // namespace
}  // namespace rova
