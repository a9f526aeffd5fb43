// The pattern matcher: the one search primitive of the program.
//
// pattern_find finds the first place in a zero-terminated Shift-JIS text
// that matches a pattern, comparing every character through the folding
// table (match/fold.h), so that width, letter case, katakana and hiragana,
// voicing and the kind of bracket make no difference; voicing marks are
// dropped from patterns and passed over in texts.
//
// The pattern language (docs/grep.md has it for users):
//   ^ first       the match must start at the start of the text
//   $ last        the match must end at the end of the text
//   .             any one character
//   [...] [^...]  a class; ranges a-z in either order; [] matches nothing,
//                 [^] any one character
//   * + ?         zero or more, one or more, zero or one of what is before
//   ( ) |         groups and alternatives; A|B|C is A|(B|C); a ')' with no
//                 open group ends the pattern
//   \jXXXX \JXXXX \xXX \t \n \r, \ before any other character: that
//                 character as it is (a letter upper-cased)
//
// Compiled programs of the last few patterns are kept, so that searching
// many texts for the same pattern compiles it once; once warmed up, a
// search allocates nothing.
#pragma once

#include <cstdint>
#include <string>

namespace rova {

// One match, in bytes and in characters (a double-byte character is one
// character of two bytes).
struct MatchResult {
    uint32_t byte_offset = 0;
    uint32_t char_offset = 0;
    uint32_t byte_length = 0;
    uint32_t char_length = 0;
};

// Byte length of the last match that pattern_find found; a caller that
// searches on after a match continues there (one character further after a
// match of length 0).
extern uint32_t last_match_length;

// The first byte of the first match in text, or nullptr when there is none
// (last_match_length is then unchanged). Builds the folding table on first
// use; without it (no memory) nothing matches.
const char* pattern_find(const char* text, const char* pattern);

// 1 and *result filled when pattern matches somewhere in text, else 0.
// table is fold_table for folded comparison, or nullptr to compare codes
// as they are.
int pattern_match(MatchResult* result, const char* text, const char* pattern, const uint16_t* table);

// Why the last pattern_match (or pattern_find) found nothing beyond "no
// match": the pattern compiled to more than the program can hold, memory
// ran out, or the text was too costly for the pattern and was given up.
enum class PatternStatus { ok, too_long, no_memory, gave_up };
PatternStatus pattern_last_status();

// Compiles the pattern and lists its program, one word per line
// (match/program.h); "" when it does not compile.
std::string pattern_dump(const char* pattern);

// Gives back the kept programs and the interpreter's work memory.
void pattern_release();

}  // namespace rova
