// The character folding table: one representative code per character code.
//
// Text matching compares characters by their representatives, so that a
// search ignores full and half width, letter case, katakana and hiragana,
// voicing, the FM-R double-byte half-width forms (Shift-JIS 85xxh) and the
// kind of bracket. A character code is a single byte as itself (00h-FFh) or a
// Shift-JIS double-byte character as its JIS X 0208 code (row byte high, cell
// byte low).
//
// The table has 9280 entries on the far heap: the 256 single-byte codes, then
// the rows 21h-7Eh with 96 cells (20h-7Fh) each. Any other code is outside it
// and folds to itself. It is built once, by the first search, and kept until
// release_fold_table at the end of the run.
#pragma once

#include <cstdint>

namespace rova {

constexpr int kFoldTableSize = 9280;

// The table, or nullptr while it is not built.
extern uint16_t* fold_table;

// The entry of code, or -1 for a code outside the table. Only codes whose
// row is 21h-7Eh and whose cell is 20h-7Fh have entries: a code with any
// other row or cell (from a lead byte paired with a stray byte) would
// otherwise land on the entry of an unrelated character, or before the table.
constexpr int fold_index(uint16_t code) {
    if (code < 0x100) return code;
    int row = code >> 8, cell = code & 0xFF;
    if (row < 0x21 || row > 0x7E || cell < 0x20 || cell > 0x7F) return -1;
    return (row - 0x21) * 96 + cell + 224;
}

// The representative of code; the code itself when it is outside the table
// or the table is not built.
inline uint16_t fold_code(uint16_t code) {
    int i = fold_index(code);
    return (i >= 0 && fold_table) ? fold_table[i] : code;
}

// Allocates and fills the table when it is not there yet. false when the
// memory cannot be had ("メモリ獲得に失敗" is reported); a later call tries
// again.
bool build_fold_table();

// Gives the table back (end of the run; tests).
void release_fold_table();

// One entry; ignored for codes outside the table or before the table exists.
void set_fold(uint16_t code, uint16_t representative);

// The first character of the zero-terminated Shift-JIS text is the
// representative of every character after it. A lead byte paired with a
// byte that cannot follow it gives code 0.
void add_fold_class(const char* text);

// The voicing marks that the matcher drops from patterns and passes over in
// texts: ﾞ ﾟ ゛ ゜ and the FM-R forms 85DCh, 85DDh.
constexpr bool is_voicing_mark(uint16_t code) {
    return code == 0x00DE || code == 0x00DF || code == 0x212B || code == 0x212C ||
           code == 0x2A5E || code == 0x2A5F;
}

}  // namespace rova
