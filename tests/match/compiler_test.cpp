// The compiler: patterns and the programs they become, one word per line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "match/pattern.h"
#include "platform/encoding.h"

namespace rova {
namespace {

// Checks what patterns compile to by comparing the text of pattern_dump with programs written out
// by hand. Each Listing pairs a pattern with its expected words; lines() brings those words into
// the dump's layout, and one loop compares the whole table. Two further tests build patterns too
// large to list: deep nesting, checked by exact text or by word count, and a pattern whose program
// is too long, checked through the empty dump and the status left by pattern_match.
struct Listing {
    const char* name;
    std::string pattern;  // Shift-JIS
    // Signed numbers are byte distances counted from the number's own word, with two bytes to a
    // word. In "star +8 0061 star -4 end" the +8 stands at byte 2 and leads to byte 10, the end;
    // the -4 stands at byte 8 and leads back to byte 4, the 0061.
    const char* program;  // words separated by blanks
};

// The last word gets a newline too, so the result is never empty and cannot equal the "" that
// pattern_dump gives for a pattern that does not fit.
std::string lines(const char* words) {
    std::string out;
    for (const char* p = words; *p; ++p) out += *p == ' ' ? '\n' : *p;
    return out + "\n";
}

TEST(CompilerTest, Listings) {
    // Nested forms show how the distances add up. In "a|b|c" the first jump has its +14 at byte 8
    // and the second its +4 at byte 18, so both land on the end at byte 22. In "a*?" the opt
    // encloses the complete star loop.
    const Listing cases[] = {
        {"empty", "", "end"},
        {"literals", "ab", "0061 0062 end"},
        {"double-byte literal", utf8_to_sjis("あ"), "2422 end"},
        {"anchor", "^a", "anchor 0061 end"},
        {"caret elsewhere is a literal", "a^", "0061 005E end"},
        {"any", ".", "any end"},
        {"star", "a*", "star +8 0061 star -4 end"},
        {"plus", "a+", "plus +8 0061 plus -4 end"},
        {"opt", "a?", "opt +8 0061 opt -4 end"},
        {"quantifier on a quantified element", "a*?", "opt +16 star +8 0061 star -4 opt -12 end"},
        {"quantifier with nothing before it", "*a", "0061 end"},
        {"quantifier at the start of a group", "(*a)", "0061 end"},
        {"quantifier after '|'", "a|*b", "alt +8 0061 jump +4 0062 end"},
        {"quantifier after '^'", "^*a", "anchor 0061 end"},
        {"group quantified", "(ab)+", "plus +10 0061 0062 plus -6 end"},
        {"empty group quantified", "()*", "star +6 star -2 end"},
        {"alternative", "a|b", "alt +8 0061 jump +4 0062 end"},
        {"alternatives nest to the right", "a|b|c",
         "alt +8 0061 jump +14 alt +8 0062 jump +4 0063 end"},
        {"'|' with nothing before it", "|a", "0061 end"},
        {"empty group before '|'", "()|a", "alt +6 jump +4 0061 end"},
        {"'|' right after '|'", "a||b", "alt +8 0061 jump +4 0062 end"},
        {"'|' at the end", "a|", "alt +8 0061 jump +2 end"},
        {"alternative in a group", "(a|b)c", "alt +8 0061 jump +4 0062 0063 end"},
        {"unclosed group", "(ab", "0061 0062 end"},
        {"unmatched ')' ends the pattern", "a)b", "0061 end"},
        {"class", "[ab]", "class +8 0061 0062 end end"},
        {"negated class", "[^a]", "class +8 neg 0061 end end"},
        {"range", "[a-c]", "class +10 range 0061 0063 end end"},
        {"range given backwards", "[z-a]", "class +10 range 007A 0061 end end"},
        {"'-' first", "[-a]", "class +8 002D 0061 end end"},
        {"'-' after a range", "[a-c-e]", "class +14 range 0061 0063 002D 0065 end end"},
        {"'-' before ']' dropped", "[a-]", "class +6 0061 end end"},
        {"'-' alone", "[-]", "class +6 002D end end"},
        {"empty class", "[]a", "class +4 end 0061 end"},
        {"negated empty class", "[^]", "class +6 neg end end"},
        {"class left open", "[ab", "class +8 0061 0062 end end"},
        {"escaped caret first in a class", "[\\^a]", "class +8 005E 0061 end end"},
        {"escape in a class", "[\\]]", "class +6 005D end end"},
        {"escaped range bound", "[a-\\x7A]", "class +10 range 0061 007A end end"},
        {"metacharacters in a class", "[.*|)]", "class +12 002E 002A 007C 0029 end end"},
        {"end anchor", "ab$", "0061 0062 eol end"},
        {"'$' before more", "a$b", "0061 0024 0062 end"},
        {"'$' before '|'", "a$|b", "alt +10 0061 0024 jump +4 0062 end"},
        {"'$' last in the last branch", "a|b$", "alt +8 0061 jump +6 0062 eol end"},
        {"'$' closing the groups at the end", "(a$)", "0061 eol end"},
        {"'$' in a group followed by more", "(a$)b", "0061 0024 0062 end"},
        {"'$' before an unmatched ')'", "a$)b", "0061 eol end"},
        {"'$' quantified", "$+", "plus +8 0024 plus -4 end"},
        {"\\j", "\\j2422", "2422 end"},
        {"\\J", "\\J82A0", "2422 end"},
        {"\\x", "\\x41\\X7e", "0041 007E end"},
        {"\\t \\n \\r", "\\t\\N\\r", "0009 000A 000D end"},
        {"escaped letter upper-cased", "\\a", "0041 end"},
        {"escaped metacharacters", "\\.\\\\\\$", "002E 005C 0024 end"},
        {"escaped double-byte character", utf8_to_sjis("\\あ"), "2422 end"},
        {"hex digits that are not", "\\x4g", "0040 end"},
        {"hex escape cut by the end", "\\j24", "esc 2400 end"},
        {"'\\' at the end ends the pattern", "a\\", "0061 end"},
        {"voicing marks dropped", utf8_to_sjis("ｶﾞｷﾟ゛") + "\x85\xDC", "00B6 00B7 end"},
        {"voicing marks dropped in a class", utf8_to_sjis("[ﾞa]"), "class +6 0061 end end"},
        {"escaped voicing mark kept", utf8_to_sjis("\\ﾞ"), "00DE end"},
        {"pair that reads as an operator", "\x86\x1F", "esc 2B00 end"},
        {"code 0 from an escape", "\\x00a", "esc 0000 0061 end"},
        {"code 0 in a class", "[\\x00]", "class +8 esc 0000 end end"},
        {"lone lead byte at the end", "a\x81", "0061 end"},
    };
    // The pattern is passed as a C string, so a zero byte would cut it short; the cases for code 0
    // therefore spell it as the escape \x00.
    for (const Listing& c : cases) EXPECT_EQ(pattern_dump(c.pattern.c_str()), lines(c.program)) << c.name;
}

TEST(CompilerTest, DeepNestingCompilesWithoutRecursion) {
    std::string open(20000, '('), close(20000, ')');
    // Groups without a quantifier add no words, so 20000 of them leave only the literal and the
    // end.
    EXPECT_EQ(pattern_dump((open + "a" + close).c_str()), "0061\nend\n");
    // 3000 nested quantified groups: 4 words each.
    std::string nested;
    for (int i = 0; i < 3000; ++i) nested += '(';
    nested += 'a';
    for (int i = 0; i < 3000; ++i) nested += ")*";
    std::string dump = pattern_dump(nested.c_str());
    // Each level puts star and a distance before its body and again after it, four words; the
    // other two are the literal and the end. Counting newlines avoids spelling out distances that
    // differ at every level.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 3000 * 4 + 2);
}

TEST(CompilerTest, PatternTooLongForTheProgram) {
    std::string p;
    for (int i = 0; i < 5000; ++i) p += "a*";  // 20000 words
    // The empty dump stands for failure here, since even the empty pattern dumps as "end".
    EXPECT_EQ(pattern_dump(p.c_str()), "");
    MatchResult r;
    // Repeated a* would match any text, so the 0 cannot be an ordinary miss; the status read right
    // after it tells the reason.
    EXPECT_EQ(pattern_match(&r, "aaa", p.c_str(), nullptr), 0);
    EXPECT_EQ(pattern_last_status(), PatternStatus::too_long);
    // 10 KB of plain characters still fit.
    std::string plain(10000, 'x');
    // This pattern has as many bytes as the one refused above, but needs one word per character
    // plus the end. The limit thus falls on the program's size, not on the pattern's length.
    EXPECT_NE(pattern_find(plain.c_str(), plain.c_str()), nullptr);
}

}  // namespace
}  // namespace rova
