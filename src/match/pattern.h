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
// search allocates nothing (pattern_contains keeps, besides, a bounded
// table of the pattern's sets of states).
//
// Every search takes work in proportion to the length of the text, whatever
// the pattern (match/interpreter.h tells how).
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

// Whether pattern matches somewhere in text, when where does not matter:
// the same answer as pattern_find, and on costly patterns much sooner.
bool pattern_contains(const char* text, const char* pattern);

// 1 and *result filled when pattern matches somewhere in text, else 0.
// table is fold_table for folded comparison, or nullptr to compare codes
// as they are.
int pattern_match(MatchResult* result, const char* text, const char* pattern, const uint16_t* table);

// Why the last pattern_match (or pattern_find) found nothing beyond "no
// match": the pattern compiled to more than the program can hold (or to
// loops nested too deeply to be carried), memory ran out, or the poll
// (pattern_set_poll) stopped the search.
enum class PatternStatus { ok, too_long, no_memory, interrupted };
PatternStatus pattern_last_status();

// The poll of long searches (the screens: ESC). While set, poll is called
// each time pattern_find and pattern_match have done `every` more steps of
// work; when it answers true the search ends at once as if nothing
// matched, with pattern_last_status() interrupted. nullptr: no poll.
void pattern_set_poll(bool (*poll)(), uint64_t every);

// The steps of work done by pattern_find and pattern_match so far (a step
// is one word of the program run, or one state carried to the next
// character), and whether the last search had to go on breadth-first.
uint64_t pattern_work_done();
bool pattern_last_breadth_first();

// Tests: 0 the program's choice of engine, 1 backtracking only, 2
// breadth-first only, 3 sets of states only (pattern_contains; see
// match/interpreter.h).
void pattern_set_engine(int engine);

// A pattern compiled with work memory of its own, for a thread of its own
// (rova --grep runs one per worker). pattern_searcher_open compiles it and
// pattern_searcher_close frees it: both on the main thread (the far heap is
// not shared); searching allocates nothing and may run on any thread.
struct Program;
struct MatchWork;
struct DfaCache;
struct PatternSearcher {
    Program* prog = nullptr;
    MatchWork* work = nullptr;
    DfaCache* dfa = nullptr;
};
PatternStatus pattern_searcher_open(PatternSearcher* s, const char* pattern, bool folded);
void pattern_searcher_close(PatternSearcher* s);
// The first match in text: [*start, *end) in bytes.
bool pattern_searcher_find(PatternSearcher* s, const char* text, uint32_t* start, uint32_t* end);
// Whether it matches somewhere in text (pattern_contains).
bool pattern_searcher_contains(PatternSearcher* s, const char* text);

// The byte sequences one of which every match holds (the forms of the
// pattern's first character, single bytes and double-byte pairs, found at
// any byte offset); false when the pattern has no such short list.
struct FirstBytes {
    int singles = 0;
    uint8_t single[16] = {};
    int pairs = 0;
    uint8_t lead[16] = {};
    uint8_t trail[16] = {};
};
bool pattern_searcher_first_bytes(const PatternSearcher* s, FirstBytes* out);

// Compiles the pattern and lists its program, one word per line
// (match/program.h); "" when it does not compile.
std::string pattern_dump(const char* pattern);

// Gives back the kept programs and the interpreter's work memory.
void pattern_release();

}  // namespace rova
