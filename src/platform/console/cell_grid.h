// The cell grid: what the FM-R text memory holds, and nothing about terminals.
//
// A cell holds a single-byte code, or one half of a double-byte character
// (the left cell keeps the Shift-JIS lead byte, the right cell the trail
// byte), together with its attribute byte: bits 0-2 colour in FM order
// (0 black, 1 blue, 2 red, 3 magenta, 4 green, 5 cyan, 6 yellow, 7 white),
// bit 3 reverse video, bit 4 blink, bit 5 underline.
//
// Writing over either half of a double-byte character turns its other half
// into a blank, so the grid never holds half a character. Coordinates here
// are 0-based; the grid is always 80 columns wide. Writes outside the grid
// are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding.h"

namespace rova {

enum class CellHalf : uint8_t { single = 0, left = 1, right = 2 };

struct Cell {
    uint8_t code = ' ';
    uint8_t attr = 0x07;
    CellHalf half = CellHalf::single;

    bool operator==(const Cell&) const = default;
};

class CellGrid {
public:
    static constexpr int kCols = 80;

    explicit CellGrid(int rows = 26);

    int rows() const { return rows_; }
    // New row count; rows that remain keep their cells.
    void resize(int rows);

    const Cell& at(int col, int row) const { return cells_[index(col, row)]; }
    bool inside(int col, int row) const { return col >= 0 && col < kCols && row >= 0 && row < rows_; }

    void put_byte(int col, int row, uint8_t code, uint8_t attr);
    // A double-byte character; when its right half would fall outside the
    // row, a blank is written in its place.
    void put_pair(int col, int row, uint8_t lead, uint8_t trail, uint8_t attr);
    // Blanks from col0 to col1 inclusive.
    void fill(int row, int col0, int col1, uint8_t attr);
    void clear(uint8_t attr);

    // Moves the rectangle's rows by one: up (the top row is lost, the
    // bottom one blanked) or down. Double-byte characters cut by the side
    // edges become blanks.
    void scroll(bool up, int col0, int row0, int col1, int row1, uint8_t attr);

    // The row as UTF-8: one character per single cell and per double-byte
    // character. Trailing blanks are kept; tests trim what they like.
    std::string row_text(int row) const;
    // The attribute of each cell of the row as two hex digits, joined by ' '.
    std::string row_attrs(int row) const;

    // Bumped by every change; backends compare it to skip work.
    uint64_t generation() const { return generation_; }

private:
    int index(int col, int row) const { return row * kCols + col; }
    // Blanks the other half of a double-byte character at (col,row).
    void break_pair(int col, int row);

    int rows_;
    std::vector<Cell> cells_;
    uint64_t generation_ = 0;
};

// The text a terminal shows for a cell: the character of a single cell, or
// of a double-byte character for its left cell. Control codes show the
// FM-R font's glyphs where the program uses them (1Ch-1Fh arrows for the tab
// and line-end marks).
CellText cell_glyph(const CellGrid& grid, int col, int row);

// What fills the second column of an ambiguous-width double-byte character
// that the terminal draws one column wide: a box-drawing or line piece that
// reaches to the right is continued by its own horizontal line (─ after
// ─ ┌ ┬ ├ ┼ └ ┴ and their heavy-vertical forms, ━ after the heavy ones),
// so that the boxes and rules drawn in logs stay unbroken; anything else
// by a blank.
const char* narrow_ambiguous_pad(const CellText& text);

}  // namespace rova
