// The interpreter: runs a program (match/program.h) over a zero-terminated
// Shift-JIS text and gives the first match, exactly as a backtracking
// matcher that tries start positions from the first character up to and
// including the end of the text, with greedy repetition and leftmost-first
// alternatives.
//
// Two engines give the same results:
//   - a backtracking run with an explicit stack, fast on the patterns people
//     type; it may spend only a few steps per byte of the text;
//   - a breadth-first run that carries every live state of the program from
//     one character to the next, in the order the backtracking run would try
//     them, so that the first state to reach the end of the program is the
//     backtracking run's match. Its work is at most (states of the program)
//     per character: linear in the text for every pattern.
// A search starts with the backtracking run and, should that use up its
// steps, goes on breadth-first from the start position it was trying (the
// earlier ones are known not to match). No result is ever decided by a
// budget. When only whether there is a match is asked (program_contains),
// the sets of states the breadth-first run would carry are made once and
// kept, with where each character leads from each: one lookup per
// character once a pattern's sets are known.
//
// All the memory a search needs is in a MatchWork, sized for the program
// before the search (match_work_prepare), so that one work record per thread
// lets several threads search at once, and a search allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/program.h"
#include "platform/sjis.h"

namespace rova {

enum class SearchStatus {
    found,
    not_found,
    too_large,    // the program has more states than a search may carry
    no_memory,    // the work memory could not be had
    interrupted,  // the poll of the work record asked to stop
};

// Which engine runs (tests compare them; the program uses automatic).
enum class MatchEngine : uint8_t { automatic, backtrack_only, breadth_only, sets_only };

struct MatchChoice {
    uint32_t p;
    uint16_t pc;
    uint16_t c;
};

struct MatchThread {
    uint32_t pc;
    uint32_t start;
};

struct MatchState {
    uint32_t pc;
    uint32_t c;
};

struct MatchWork {
    // Backtracking stack (choices still to try).
    MatchChoice* stack = nullptr;
    std::size_t stack_cap = 0;
    // Breadth-first run: the states met at the current position (seen[i] ==
    // gen), the two lists of live threads, and the stack of the closure.
    uint32_t* seen = nullptr;
    std::size_t seen_cap = 0;
    uint32_t gen = 0;
    MatchThread* lists[2] = {nullptr, nullptr};
    std::size_t list_cap = 0;
    MatchState* todo = nullptr;
    std::size_t todo_cap = 0;

    MatchEngine engine = MatchEngine::automatic;

    // Work counted in steps (one word run, or one state carried); the poll,
    // when set, is called each time `poll_every` more steps were done, and
    // a true answer ends the search as interrupted.
    uint64_t steps = 0;
    bool (*poll)() = nullptr;
    uint64_t poll_every = 0;
    uint64_t next_poll = 0;

    // The last search: its steps and whether it ran breadth-first.
    uint64_t last_steps = 0;
    bool last_breadth = false;
};

// Makes w large enough for prog (it keeps what it already has when that is
// enough). false: the program has too many states (too_large), or no memory;
// *why tells which when given.
bool match_work_prepare(MatchWork* w, const Program& prog, SearchStatus* why = nullptr);

// Gives w's memory back; the engine and the poll stay.
void match_work_free(MatchWork* w);

// The first match of prog in text: byte offsets [*start, *end). w must have
// been prepared for prog.
SearchStatus program_search(const Program& prog, const char* text, uint32_t* start, uint32_t* end, MatchWork* w);

// Whether prog matches somewhere in text (found or not_found), when only
// that is asked. Past the backtracking run's steps, a third engine answers:
// the sets of states the breadth-first run would carry, each made once and
// kept in *dfa with where each character leads from it, so that a costly
// pattern costs one lookup per character once its sets are known. dfa
// belongs to one program (it starts afresh for another) and to one thread;
// it is bounded: when full it is emptied and filled again.
struct DfaCache;
DfaCache* dfa_create();
void dfa_free(DfaCache* dfa);
SearchStatus program_contains(const Program& prog, const char* text, MatchWork* w, DfaCache* dfa);

// The width in bytes of the character at text[p] (1 or 2), 0 at the end of
// the text (a zero byte, or a lead byte followed by a zero byte); *code gets
// its character code.
inline int text_char_at(const uint8_t* text, uint32_t p, uint16_t* code) {
    uint8_t b = text[p];
    if (b < 0x81 || (b > 0x9F && b < 0xE0) || b > 0xFC) {
        *code = b;
        return b ? 1 : 0;
    }
    uint8_t t = text[p + 1];
    if (t == 0) {
        *code = 0;
        return 0;
    }
    *code = sjis_to_jis(b, t);
    return 2;
}

}  // namespace rova
