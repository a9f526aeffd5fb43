// The matcher against engines it does not share code with: std::regex
// (ECMAScript, case-insensitive) over random patterns on a small ASCII
// alphabet; its two engines (backtracking, breadth-first) against each
// other; and its own full scan against its start-set scan.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <regex>
#include <string>

#include "match/pattern.h"
#include "platform/encoding.h"

namespace rova {
namespace {

// A random pattern, written twice: for the matcher and for std::regex.
struct Piece {
    std::string mine;
    std::string theirs;
    bool nullable = false;  // can match the empty string
    // The one class of patterns where the two engines legitimately differ:
    // a '*' or '+' whose element can match the empty string. ECMAScript
    // rejects a pass of the loop that takes nothing and backtracks into the
    // element for another way through it; this matcher accepts such a pass
    // and goes on with the rest of the pattern at once (so (()|a)* matches
    // "" in "aa", where ECMAScript matches "aa").
    bool empty_loop = false;
};

class Generator {
public:
    // japanese: the literals and texts are kana, voicing marks (plain and
    // escaped) and FM-R forms beside a few letters.
    explicit Generator(uint32_t seed, bool japanese = false) : rng_(seed), japanese_(japanese) {}

    Piece pattern() {
        Piece p = alternatives(3);
        if (pick(10) == 0) {  // the anchor of the last alternative only
            p.mine += "$";
            p.theirs += "$";
        }
        if (pick(10) == 0) {  // the whole pattern is anchored
            p.mine = "^" + p.mine;
            p.theirs = "^(?:" + p.theirs + ")";
        }
        return p;
    }

    std::string text(int longest = 12) {
        static const char alphabet[] = "abAB01x";
        static const std::string kana[] = {utf8_to_sjis("カ"), utf8_to_sjis("が"), utf8_to_sjis("ｶ"),
                                           utf8_to_sjis("ﾞ"),  utf8_to_sjis("゛"), "\x85\xE4",
                                           "a",                utf8_to_sjis("キ"), "b"};
        std::string t;
        int n = pick(longest);
        for (int i = 0; i < n; ++i) t += japanese_ ? kana[pick(std::size(kana))] : std::string(1, alphabet[pick(sizeof alphabet - 1)]);
        return t;
    }

    int pick(int n) { return static_cast<int>(rng_() % n); }

private:

    Piece alternatives(int depth) {
        Piece p = sequence(depth);
        int more = pick(4) == 0 ? 1 + pick(2) : 0;
        for (int i = 0; i < more; ++i) {
            Piece q = sequence(depth);
            p.mine += "|" + q.mine;
            p.theirs += "|" + q.theirs;
            p.nullable = p.nullable || q.nullable;
            p.empty_loop = p.empty_loop || q.empty_loop;
        }
        return p;
    }

    Piece sequence(int depth) {
        Piece p;
        p.nullable = true;
        int n = 1 + pick(4);
        for (int i = 0; i < n; ++i) {
            Piece a = quantified(depth);
            p.mine += a.mine;
            p.theirs += a.theirs;
            p.nullable = p.nullable && a.nullable;
            p.empty_loop = p.empty_loop || a.empty_loop;
        }
        return p;
    }

    Piece quantified(int depth) {
        Piece a = atom(depth);
        int q = pick(6);
        if (q >= 3) return a;
        const char* op = q == 0 ? "*" : q == 1 ? "+" : "?";
        if (q <= 1 && a.nullable) a.empty_loop = true;
        if (q != 1) a.nullable = true;
        a.mine += op;
        a.theirs += op;
        return a;
    }

    std::string letter_or_digit() {
        static const char chars[] = "abAB01";
        static const std::string kana[] = {utf8_to_sjis("ガ"), utf8_to_sjis("ｶ"),  utf8_to_sjis("ﾞ"),
                                           utf8_to_sjis("\\ﾞ"), utf8_to_sjis("き"), "a"};
        if (japanese_) return kana[pick(std::size(kana))];
        return std::string(1, chars[pick(sizeof chars - 1)]);
    }

    Piece atom(int depth) {
        Piece a;
        int kind = pick(depth > 0 ? 10 : 7);
        if (kind < 4) {
            a.mine = a.theirs = letter_or_digit();
        } else if (kind == 4) {
            a.mine = a.theirs = ".";
        } else if (kind < 7) {
            a = klass();
        } else {
            Piece inner = alternatives(depth - 1);
            a.mine = "(" + inner.mine + ")";
            a.theirs = "(" + inner.theirs + ")";
            a.nullable = inner.nullable;
            a.empty_loop = inner.empty_loop;
        }
        return a;
    }

    // Ranges keep both bounds of one kind (digits, small or capital letters):
    // this matcher compares bounds after folding, so a range across kinds
    // (0-z) spans other characters than it does in ASCII.
    Piece klass() {
        Piece a;
        bool negated = pick(4) == 0;
        a.mine = a.theirs = negated ? "[^" : "[";
        int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
            if (pick(3) == 0) {
                static const char* kinds[] = {"0123456789", "abcdefghijklmnopqrstuvwxyz", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"};
                const char* k = kinds[pick(3)];
                int len = static_cast<int>(std::strlen(k));
                char lo = k[pick(len)], hi = k[pick(len)];
                if (lo > hi) std::swap(lo, hi);
                a.theirs += std::string{lo, '-', hi};
                a.mine += pick(2) ? std::string{lo, '-', hi} : std::string{hi, '-', lo};
            } else {
                std::string c = letter_or_digit();
                a.mine += c;
                a.theirs += c;
            }
        }
        a.mine += "]";
        a.theirs += "]";
        return a;
    }

    std::mt19937 rng_;
    bool japanese_;
};

TEST(DifferentialTest, AgreesWithStdRegex) {
    Generator gen(20240611);
    int compared = 0, excluded = 0, matched = 0;
    for (int i = 0; i < 4000; ++i) {
        Piece p = gen.pattern();
        if (p.empty_loop) {
            ++excluded;
            continue;
        }
        std::regex re(p.theirs, std::regex::ECMAScript | std::regex::icase);
        for (int k = 0; k < 6; ++k) {
            std::string text = gen.text();
            std::smatch m;
            bool theirs = std::regex_search(text, m, re);
            const char* at = pattern_find(text.c_str(), p.mine.c_str());
            ASSERT_EQ(at != nullptr, theirs) << p.mine << " on \"" << text << "\"";
            if (theirs) {
                ASSERT_EQ(at - text.c_str(), m.position(0)) << p.mine << " on \"" << text << "\"";
                ASSERT_EQ(static_cast<long>(last_match_length), m.length(0)) << p.mine << " on \"" << text << "\"";
                ++matched;
            }
            ++compared;
        }
    }
    // The generator must mostly make patterns that are compared, and that
    // match often enough to test positions and lengths.
    EXPECT_GT(compared, 6 * 3000);
    EXPECT_GT(matched, compared / 4);
    EXPECT_LT(excluded, 1000);
}

// The breadth-first engine, which carries every live state from one
// character to the next, against the backtracking one, which tries one way
// at a time: same match, same length (and the sets of states that answer
// only whether there is a match: the same answer), for every pattern of the generator
// (loops whose element can match nothing included), on texts long enough
// for the engines to take different ways through them, in ASCII and in
// kana with voicing marks.
TEST(DifferentialTest, BreadthFirstAgreesWithBacktracking) {
    int compared = 0, matched = 0, skipped = 0;
    for (bool japanese : {false, true}) {
        Generator gen(japanese ? 99 : 4242, japanese);
        for (int i = 0; i < 3000; ++i) {
            Piece p = gen.pattern();
            for (int k = 0; k < 4; ++k) {
                std::string text = gen.text(k == 0 ? 40 : 12);
                pattern_set_engine(1);
                const char* a = pattern_find(text.c_str(), p.mine.c_str());
                const uint32_t alen = last_match_length;
                if (pattern_last_status() != PatternStatus::ok) {
                    ++skipped;  // the backtracking stack ran out
                    continue;
                }
                pattern_set_engine(2);
                const char* b = pattern_find(text.c_str(), p.mine.c_str());
                ASSERT_EQ(pattern_last_status(), PatternStatus::ok);
                ASSERT_EQ(a, b) << p.mine << " on \"" << text << "\"";
                pattern_set_engine(3);
                ASSERT_EQ(pattern_contains(text.c_str(), p.mine.c_str()), a != nullptr)
                    << p.mine << " on \"" << text << "\"";
                if (a) {
                    ASSERT_EQ(alen, last_match_length) << p.mine << " on \"" << text << "\"";
                    ++matched;
                }
                ++compared;
            }
        }
    }
    pattern_set_engine(0);
    EXPECT_GT(compared, 23000);
    EXPECT_GT(matched, compared / 4);
    EXPECT_LT(skipped, 100);
}

// Patterns that begin with a literal are tried only where the literal can
// start; "[]|" in front of the same pattern (a branch that never matches)
// forces a try at every position. Both must agree on Japanese texts with
// FM-R forms, voicing marks and stray bytes.
TEST(DifferentialTest, StartSetScanAgreesWithFullScan) {
    const std::string pieces[] = {
        utf8_to_sjis("カ"), utf8_to_sjis("が"), utf8_to_sjis("ｶ"), utf8_to_sjis("ﾞ"), utf8_to_sjis("゛"),
        utf8_to_sjis("ａ"), "a", "A", "\x85\xB4", "\x85\xE4", "\x85\xDC", "\x85\x60", utf8_to_sjis("キ"),
        utf8_to_sjis("ー"), "-", "\x86\x1F", "\x81\x7F", "\x81\x80", "\xF0\x40", " ", utf8_to_sjis("　"),
    };
    const std::string firsts[] = {
        utf8_to_sjis("ガ"), "a", "\\ﾞ", utf8_to_sjis("\\ﾞ"), "-", "\x86\x1F", "\x81\x80", "\xF0\x40", " ",
    };
    const std::string rests[] = {"", utf8_to_sjis("キ"), "a*", ".", "$", utf8_to_sjis("[カ-ク]")};
    std::mt19937 rng(7);
    int found = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        int n = rng() % 10;
        for (int k = 0; k < n; ++k) text += pieces[rng() % std::size(pieces)];
        std::string pattern = firsts[rng() % std::size(firsts)] + rests[rng() % std::size(rests)];
        const char* a = pattern_find(text.c_str(), pattern.c_str());
        uint32_t alen = last_match_length;
        const char* b = pattern_find(text.c_str(), ("[]|" + pattern).c_str());
        ASSERT_EQ(a, b) << i;
        if (a) {
            ASSERT_EQ(alen, last_match_length) << i;
            ++found;
        }
    }
    EXPECT_GT(found, 2000);
}

}  // namespace
}  // namespace rova
