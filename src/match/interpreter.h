// The backtracking interpreter: runs a program (match/program.h) over a
// zero-terminated Shift-JIS text.
//
// Start positions are tried from the first character up to and including
// the end of the text; at each, the program runs with greedy repetition and
// leftmost-first alternatives, and its first success is the match. The
// choice points waiting to be tried live on an explicit stack, never on the
// machine stack.
//
// Work is bounded. Once a text has cost more than a few steps per byte, the
// interpreter remembers every state (choice point, text position, count of
// loops entered since the last character was taken) from which the program
// has already failed, and fails at once when it meets one again; such a
// state fails the same way from any start position, so results stay exact
// and patterns like (a|a)*b run in time proportional to the text. As a last
// resort a text that still costs more than a fixed budget per byte is given
// up and counts as not matching (SearchStatus::gave_up).
#pragma once

#include <cstdint>

#include "match/program.h"
#include "platform/sjis.h"

namespace rova {

enum class SearchStatus { found, not_found, gave_up };

// Byte offsets of the match: [*start, *end).
SearchStatus program_search(const Program& prog, const char* text, uint32_t* start, uint32_t* end);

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

// Gives the interpreter's work memory back (end of the run; tests).
void interpreter_release();

// Tests: the steps taken by the last program_search, and whether it had to
// remember failed states.
uint64_t interpreter_last_steps();
bool interpreter_last_memoized();

}  // namespace rova
