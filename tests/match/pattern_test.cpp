// Matching: where a pattern matches a text and how long the match is.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "match/fold.h"
#include "match/interpreter.h"
#include "match/pattern.h"
#include "platform/encoding.h"

namespace rova {
namespace {

std::string S(const char* utf8) { return utf8_to_sjis(utf8); }

struct Case {
    const char* name;
    std::string pattern;  // Shift-JIS
    std::string text;     // Shift-JIS
    int offset;           // byte offset of the match, -1 none
    int length;           // byte length
};

void expect_cases(const Case* cases, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        const char* at = pattern_find(c.text.c_str(), c.pattern.c_str());
        int offset = at ? static_cast<int>(at - c.text.c_str()) : -1;
        EXPECT_EQ(offset, c.offset) << c.name;
        if (at && offset == c.offset) {
            EXPECT_EQ(static_cast<int>(last_match_length), c.length) << c.name;
        }
    }
}

TEST(PatternTest, Folding) {
    const Case cases[] = {
        {"ガ against ｶﾞ: the mark after the match is left", S("ガ"), S("ｶﾞ"), 0, 1},
        {"ガ against カ", S("ガ"), S("カ"), 0, 2},
        {"ガ against か", S("ガ"), S("か"), 0, 2},
        {"ガ against ｶ", S("ガ"), S("ｶ"), 0, 1},
        {"ｶﾞ is the same as ｶ", S("ｶﾞ"), S("xカ"), 1, 2},
        {"a mark inside the text is passed over", S("ガa"), S("ｶﾞa"), 0, 3},
        {"marks before a character belong to the match", S("ｶ"), S("xﾞｶ"), 1, 2},
        {"FM-R form in the text", S("ガ"), "x\x85\xE4", 1, 2},
        {"letter case and width", S("abc"), S("xＡbＣ"), 1, 5},
        {"brackets", S("\\(x\\)"), S("「ｘ」"), 0, 6},
        {"digit forms", S("12"), S("１") + "\x85\x51", 0, 4},
        {"blank and full-width blank", S("a b"), S("a　b"), 0, 4},
        {"TAB is not a blank", S(" "), S("\t"), -1, 0},
        {"long vowel and hyphen", S("-"), S("ー"), 0, 2},
        {"hiragana and katakana", S("ひらがな"), S("ﾋﾗｶﾞﾅ"), 0, 5},
        {"not folded together", S("ヴ"), S("ウ"), -1, 0},
        {"escaped voicing mark matches one", S("\\ﾞ"), S("ｶﾞ"), 1, 1},
        {"class compares folded", S("[ｶ]"), S("が"), 0, 2},
        {"class does not pass over marks", S("[ｶ]"), S("ﾞ"), -1, 0},
        {"z-a is a-z", S("[z-a]+"), S("1mQ2"), 1, 2},
        {"a-z takes full-width letters", S("[a-z]"), S("Ｍ"), 0, 2},
        {"a-z takes FM-R letters", S("[a-z]"), "\x85\x6C", 0, 2},
        {"negated range", S("[^a-c]"), S("abcd"), 3, 1},
        {"\\x41 folds", S("\\x41"), S("ａ"), 0, 2},
        {"\\j2422 is あ", S("\\j2422"), S("ｱ"), 0, 1},
        {"\\J82A0 is あ", S("\\J82A0"), S("ア"), 0, 2},
        {"\\t", S("\\t"), S("a\tb"), 1, 1},
    };
    expect_cases(cases, std::size(cases));
}

TEST(PatternTest, Syntax) {
    const Case cases[] = {
        {"empty pattern", "", "abc", 0, 0},
        {"empty pattern, empty text", "", "", 0, 0},
        {"matches nothing", "x*", "abc", 0, 0},
        {"no match", "d", "abc", -1, 0},
        {"^ABC at the start", "^ABC", "abcabc", 0, 3},
        {"^ABC not at the start", "^ABC", "xabc", -1, 0},
        {"ABC$ at the end", "ABC$", "abcabc", 3, 3},
        {"ABC$ not at the end", "ABC$", "abcx", -1, 0},
        {"AB$C: '$' is a literal", "AB$C", "ab$c", 0, 4},
        {"a)b finds every a", "a)b", "xa", 1, 1},
        {"(ab is ab", "(ab", "xab", 1, 2},
        {"$ on an empty text", "$", "", 0, 0},
        {"$ at the end of a text", "$", "abc", 3, 0},
        {"^$", "^$", "a", -1, 0},
        {"'.' not at the end", ".", "", -1, 0},
        {"'.' takes a double-byte character", ".b", S("あb"), 0, 3},
        {"empty class never matches", "[]", "abc", -1, 0},
        {"negated empty class matches any", "[^]", "abc", 0, 1},
        {"'-' first", "[-a]+", "x-a-", 1, 3},
        {"'-' before ']' dropped", "[a-]", "-a", 1, 1},
        {"unclosed class", "[xy", "aay", 2, 1},
        {"literal $ quantified", "$+", "a$$", 1, 2},
        {"'.' escaped", "\\.", "a.", 1, 1},
        {"backslash escaped", "\\\\", "a\\", 1, 1},
        {"{ } and ^ are literals", "a{1}^", "a{1}^", 0, 5},
        {"a lead byte takes the byte after it", "b", "a\x81" "b", -1, 0},
        {"'$' at a lone lead byte", "a$", "a\x81", 0, 1},
    };
    expect_cases(cases, std::size(cases));
}

TEST(PatternTest, BacktrackingOrder) {
    const Case cases[] = {
        {"first alternative first", "a|ab", "ab", 0, 1},
        {"backtrack into alternatives", "(a|ab)c", "abc", 0, 3},
        {"A|B|C", "x|y|z", "--z", 2, 1},
        {"greedy star", "a*", "aaa", 0, 3},
        {"star gives back", "a*a", "aaa", 0, 3},
        {"dot star gives back", ".*b", "abab", 0, 4},
        {"plus needs one", "ba+", "bba", 1, 2},
        {"question mark", "ab?c", "acabc", 0, 2},
        {"quantified group", "(ab)+", "xababa", 1, 4},
        {"quantified quantifier", "(a*)*b", "aab", 0, 3},
        {"leftmost start wins over longer", "b|abc", "abc", 0, 3},
        // A pass of a loop that takes nothing ends the loop: the rest is
        // tried at once, before any later way through the element.
        {"empty pass ends the loop", "(()|a)*", "aa", 0, 0},
        {"later branch after an empty pass", "(b*|a)*c", "ac", 0, 2},
    };
    expect_cases(cases, std::size(cases));
}

TEST(PatternTest, ResultRecordAndLastMatchLength) {
    ASSERT_TRUE(build_fold_table());
    std::string text = S("aあかb");
    MatchResult r;
    ASSERT_EQ(pattern_match(&r, text.c_str(), S("カb").c_str(), fold_table), 1);
    EXPECT_EQ(r.byte_offset, 3u);
    EXPECT_EQ(r.char_offset, 2u);
    EXPECT_EQ(r.byte_length, 3u);
    EXPECT_EQ(r.char_length, 2u);
    // Without the table codes are compared as they are.
    EXPECT_EQ(pattern_match(&r, text.c_str(), S("カb").c_str(), nullptr), 0);
    EXPECT_EQ(pattern_match(&r, "xA", "a", nullptr), 0);
    EXPECT_EQ(pattern_match(&r, "xA", "A", nullptr), 1);

    ASSERT_NE(pattern_find("xyz", "y."), nullptr);
    EXPECT_EQ(last_match_length, 2u);
    EXPECT_EQ(pattern_find("xyz", "q"), nullptr);
    EXPECT_EQ(last_match_length, 2u);  // unchanged
}

// The same pattern on many texts, and several patterns in turn, give what
// a fresh compile gives.
TEST(PatternTest, CachedProgramsGiveTheSameResults) {
    const char* patterns[] = {"a+b", "^x", "[0-9]$", "(c|d)*e", "f", "a+b"};
    const char* texts[] = {"zaab", "xy", "a1", "ccde", "F", "ab", ""};
    for (int round = 0; round < 3; ++round) {
        for (const char* p : patterns) {
            for (const char* t : texts) {
                const char* got = pattern_find(t, p);
                uint32_t len = last_match_length;
                pattern_release();
                const char* fresh = pattern_find(t, p);
                EXPECT_EQ(got, fresh) << p << " / " << t;
                if (got && fresh) {
                    EXPECT_EQ(len, last_match_length) << p << " / " << t;
                }
            }
        }
    }
}

// Patterns that backtrack without end in a plain backtracking matcher run
// in time proportional to the text, with exact results: the same match as
// the backtracking order gives, found breadth-first once backtracking has
// used up its steps.
TEST(PatternTest, PathologicalPatternsAreBoundedAndExact) {
    struct Slow {
        std::string pattern;
        std::string unit;  // the text: unit repeated `times`, then tail
        int times;
        const char* tail;
        int offset;
        int length;  // -1: the whole text from offset
    };
    std::string empties = "((";
    for (int i = 0; i < 20; ++i) empties += "(()|())";
    empties += "a)*)*y";
    const Slow cases[] = {
        {"(a|a)*b", "a", 5000, "", -1, 0},
        {"(a*)*b", "a", 5000, "", -1, 0},
        {"(a+)+b", "a", 5000, "", -1, 0},
        {"(a|aa)*c", "a", 5000, "", -1, 0},
        {"(a|a)*b", "a", 5000, "b", 0, -1},
        {"((a|a)*)*c", "a", 5000, "xc", 5001, 1},
        {"(.*)*x", "a", 5000, "", -1, 0},
        {"((()|())*a)*y", "a", 5000, "", -1, 0},
        {empties, "a", 5000, "", -1, 0},
        {"a*a*a*a*a*a*b", "a", 5000, "", -1, 0},
        {"(x+x+)+y", "x", 5000, "", -1, 0},
        {"(a|ab)*c", "ab", 2500, "c", 0, -1},
        {"(.*)*x", "a", 200000, "x", 0, -1},
        {"([^z]*=)*q", "ab=", 30000, "q", 0, -1},
        {"(.*a)+z", "ba", 20000, "", -1, 0},
        {"(" + S("ア|あ") + ")*" + S("ン"), S("ｱ"), 20000, "", -1, 0},
        {S("(ガ|か)+ﾟ?x"), S("ｶﾞ"), 10000, "x", 0, -1},
    };
    for (const Slow& c : cases) {
        std::string text;
        for (int i = 0; i < c.times; ++i) text += c.unit;
        text += c.tail;
        const uint64_t before = pattern_work_done();
        const char* at = pattern_find(text.c_str(), c.pattern.c_str());
        const uint64_t work = pattern_work_done() - before;
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(pattern_last_status(), PatternStatus::ok);
        EXPECT_EQ(at ? static_cast<int>(at - text.c_str()) : -1, c.offset);
        if (at) {
            const int whole = static_cast<int>(text.size()) - c.offset;
            EXPECT_EQ(static_cast<int>(last_match_length), c.length < 0 ? whole : c.length);
        }
        EXPECT_LT(work, 400u * text.size());
    }
}

// The sets of states that answer "is there a match" for costly patterns
// are kept in a bounded table: a pattern whose sets are too many for it
// (n-th letter from the end: 2^n sets) has the table emptied and filled
// again as the text goes on, with answers that stay exact.
TEST(PatternTest, SetsOfStatesStayExactWhenTheirTableFills) {
    std::string pattern = "(a|b)*a";
    for (int i = 0; i < 12; ++i) pattern += "(a|b)";
    pattern += "c";
    std::mt19937 rng(5);
    for (int round = 0; round < 6; ++round) {
        std::string text;
        for (int i = 0; i < 30000; ++i) text += "ab"[rng() % 2];
        if (round % 2) text += "c";
        pattern_set_engine(2);
        const bool want = pattern_find(text.c_str(), pattern.c_str()) != nullptr;
        pattern_set_engine(3);
        EXPECT_EQ(pattern_contains(text.c_str(), pattern.c_str()), want) << round;
        EXPECT_EQ(pattern_last_status(), PatternStatus::ok);
    }
    pattern_set_engine(0);
}

// Any bytes as pattern and text: a result or no match, inside the text,
// and the same answer from the sets of states.
TEST(PatternTest, AnyBytesAreSafe) {
    std::mt19937 rng(12345);
    const char alphabet[] = "ab()[]|*+?.$^\\-jJx0F\x81\x85\xDE\x1F\xE0\xFC\x40\x9F";
    for (int i = 0; i < 20000; ++i) {
        std::string pattern, text;
        int pl = rng() % 24, tl = rng() % 40;
        for (int k = 0; k < pl; ++k)
            pattern += rng() % 4 ? alphabet[rng() % (sizeof alphabet - 1)] : static_cast<char>(1 + rng() % 255);
        for (int k = 0; k < tl; ++k)
            text += rng() % 4 ? alphabet[rng() % (sizeof alphabet - 1)] : static_cast<char>(1 + rng() % 255);
        const char* at = pattern_find(text.c_str(), pattern.c_str());
        if (at) {
            std::size_t off = at - text.c_str();
            EXPECT_LE(off + last_match_length, text.size()) << i;
        }
        // The sets of states give the same answer on any bytes.
        pattern_set_engine(3);
        EXPECT_EQ(pattern_contains(text.c_str(), pattern.c_str()), at != nullptr) << i;
        pattern_set_engine(0);
    }
    // A 10 KB pattern of groups, alternatives and quantifiers.
    std::string big;
    for (int k = 0; k < 10240; ++k) big += "((a|*)?.)"[rng() % 9];
    std::string text(2000, 'a');
    const char* at = pattern_find(text.c_str(), big.c_str());
    EXPECT_NE(pattern_last_status(), PatternStatus::no_memory);
    if (at) {
        EXPECT_LE(at - text.c_str() + last_match_length, text.size());
    }
}

}  // namespace
}  // namespace rova
