// The compiled form of a pattern, shared by the compiler and the interpreter.
//
// A program is a sequence of 16-bit words ended by a 0 word:
//
//   literal      a character code: any word whose low byte is not 0 or whose
//                bit 15 is set
//   5C00h c      escaped literal: c is a code that would read as an operator
//                word (low byte 0, bit 15 clear); it comes only from a lead
//                byte paired with a stray byte, or from \x00 and \j..00
//   2E00h        any one character
//   2400h        end anchor
//   5B00h        class: 5B00h, length, [5E00h], items..., 0
//                  the length is the offset to the word after the class;
//                  5E00h first negates the class; an item is a code,
//                  5C00h and a code (as above), or 2D00h and two bounds
//   2A00h 2B00h 3F00h
//                quantifiers (zero or more, one or more, zero or one) around
//                an element X: q, offset past the construct, X..., q, offset
//                back to the first word of X. The first q (forward offset)
//                decides whether X is tried, the second (backward offset)
//                whether it is repeated
//   7C00h        alternative A|B: 7C00h, offset to B, A..., 7F00h, offset past
//                B, B...
//   7F00h        jump
//   5E00h        as the very first word: anchored pattern
//   0            end: the match succeeds here
//
// Offsets are signed 16-bit distances in bytes, measured from the offset
// word itself (a word is 2 bytes), and never 0. Groups leave no words.
//
// A program is at most kProgramMaxWords long, so that every offset fits.
#pragma once

#include <cstdint>
#include <string>

namespace rova {

enum : uint16_t {
    kWordEnd = 0x0000,
    kWordAny = 0x2E00,
    kWordEol = 0x2400,
    kWordClass = 0x5B00,
    kWordStar = 0x2A00,
    kWordPlus = 0x2B00,
    kWordOpt = 0x3F00,
    kWordAlt = 0x7C00,
    kWordJump = 0x7F00,
    kWordAnchor = 0x5E00,
    kWordNegate = 0x5E00,  // first item of a class
    kWordRange = 0x2D00,   // class item
    kWordEscape = 0x5C00,
};

constexpr int kProgramMaxWords = 16383;
// The most states a search carries (deeply nested loops have more).
constexpr uint32_t kProgramMaxStates = uint32_t(1) << 20;

constexpr bool is_literal_word(uint16_t w) { return (w & 0x00FF) != 0 || (w & 0x8000) != 0; }

// Kinds of first byte for the start-set scan.
enum : uint8_t { kStartEnd = 0, kStartSkip = 1, kStartHere = 2, kStartLead = 3 };

struct Program {
    uint16_t* words = nullptr;         // far heap
    int length = 0;                    // words, the final 0 included
    bool folded = true;                // compared through the folding table
    bool anchored = false;

    // States of the breadth-first run: a word that takes a character (and
    // the end word) is one state; any other word is one state per count of
    // loops that may have begun their pass without taking a character (0 up
    // to the number of zero-or-more and one-or-more loops around the word).
    // The states of word i are numbered from state_base[i]; state_count is
    // their number, 0 when it would pass kProgramMaxStates.
    uint32_t* state_base = nullptr;    // far heap, one per word
    uint32_t state_count = 0;

    // When every match must begin with one literal: where a match can
    // start (the members of the literal's class, and the voicing marks
    // that a literal passes over). start_byte gives the kind of each byte;
    // start_pairs (far heap, 65536 bits) marks the byte pairs, and also a
    // lead byte followed by 0 (the end of the text).
    bool has_start_set = false;
    uint8_t start_byte[256] = {};
    uint8_t* start_pairs = nullptr;

    // The same set as byte sequences, without the voicing marks (a match
    // that starts at a mark holds the literal's character after it): a text
    // with none of them cannot match, so that a long text can be ruled out
    // many bytes at a time (rova --grep). Kept only when it is small.
    static constexpr int kFirstMax = 16;
    int first_singles = 0;             // -1: no such list
    uint8_t first_single[kFirstMax] = {};
    int first_pairs = 0;
    uint8_t first_lead[kFirstMax] = {};
    uint8_t first_trail[kFirstMax] = {};

    bool may_start_pair(uint8_t lead, uint8_t trail) const {
        unsigned i = (unsigned(lead) << 8) | trail;
        return (start_pairs[i >> 3] >> (i & 7)) & 1;
    }
};

// Gives the program's memory back and empties it.
void program_free(Program* prog);

// The target of the offset word at index i (a word index).
inline int offset_target(const uint16_t* words, int i) {
    return i + static_cast<int16_t>(words[i]) / 2;
}

// One line per word: operators by name (any, eol, class, neg, range, esc,
// star, plus, opt, alt, jump, anchor, end), offsets as signed byte counts
// ("+8", "-4"), codes as four hexadecimal digits.
std::string program_dump(const Program& prog);

}  // namespace rova
