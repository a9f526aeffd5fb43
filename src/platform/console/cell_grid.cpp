/*
 * Keeps an 80-column screen of character cells in memory and turns it back into text. Each writing
 * method clips or drops what lies outside the grid, blanks the partners of any double-byte halves
 * it is about to cut, stores the cells and bumps the generation count that tells backends to
 * redraw. The reading side goes through cell_glyph, which joins the two halves of a character
 * again, and row_text strings those glyphs together. narrow_ambiguous_pad needs no grid: it only
 * picks the filler for a glyph's second column.
 */
#include "platform/console/cell_grid.h"

#include <cstdio>
#include <cstring>

namespace rova {

// The vector is sized from rows_, not from the argument, so it gets the raised minimum of one row;
// this needs rows_ declared before cells_.
CellGrid::CellGrid(int rows) : rows_(rows < 1 ? 1 : rows), cells_(static_cast<size_t>(rows_) * kCols) {}

// Cells lie row after row, so a new vector length leaves the remaining rows in place, and added
// rows hold default cells. A pair lies within one row and is never cut here.
void CellGrid::resize(int rows) {
    if (rows < 1) rows = 1;
    if (rows == rows_) return;
    cells_.resize(static_cast<size_t>(rows) * kCols);
    rows_ = rows;
    ++generation_;
}

// The partner becomes a blank but keeps its own attribute, so its colours do not change. The cell
// itself keeps its old byte as a single code, which is why callers overwrite it at once.
void CellGrid::break_pair(int col, int row) {
    Cell& c = cells_[index(col, row)];
    if (c.half == CellHalf::left && col + 1 < kCols) {
        Cell& r = cells_[index(col + 1, row)];
        r = Cell{' ', r.attr, CellHalf::single};
    } else if (c.half == CellHalf::right && col > 0) {
        Cell& l = cells_[index(col - 1, row)];
        l = Cell{' ', l.attr, CellHalf::single};
    }
    c.half = CellHalf::single;
}

void CellGrid::put_byte(int col, int row, uint8_t code, uint8_t attr) {
    if (!inside(col, row)) return;
    break_pair(col, row);
    cells_[index(col, row)] = Cell{code, attr, CellHalf::single};
    ++generation_;
}

void CellGrid::put_pair(int col, int row, uint8_t lead, uint8_t trail, uint8_t attr) {
    if (!inside(col, row)) return;
    // In the last column only a blank is stored, so a left half always has a cell to its right,
    // which cell_glyph relies on.
    if (col + 1 >= kCols) {
        put_byte(col, row, ' ', attr);
        return;
    }
    // Both target cells may cut a neighbour: with pairs at columns 4-5 and 6-7, a new pair at 5
    // blanks 4 and 7.
    break_pair(col, row);
    break_pair(col + 1, row);
    cells_[index(col, row)] = Cell{lead, attr, CellHalf::left};
    cells_[index(col + 1, row)] = Cell{trail, attr, CellHalf::right};
    ++generation_;
}

void CellGrid::fill(int row, int col0, int col1, uint8_t attr) {
    if (row < 0 || row >= rows_) return;
    if (col0 < 0) col0 = 0;
    if (col1 >= kCols) col1 = kCols - 1;
    if (col0 > col1) return;
    // Only the two end cells can belong to pairs reaching outside the range; pairs inside it are
    // overwritten whole.
    break_pair(col0, row);
    break_pair(col1, row);
    for (int c = col0; c <= col1; ++c) cells_[index(c, row)] = Cell{' ', attr, CellHalf::single};
    ++generation_;
}

void CellGrid::clear(uint8_t attr) {
    for (Cell& c : cells_) c = Cell{' ', attr, CellHalf::single};
    ++generation_;
}

void CellGrid::scroll(bool up, int col0, int row0, int col1, int row1, uint8_t attr) {
    if (col0 < 0) col0 = 0;
    if (row0 < 0) row0 = 0;
    if (col1 >= kCols) col1 = kCols - 1;
    if (row1 >= rows_) row1 = rows_ - 1;
    if (col0 > col1 || row0 > row1) return;
    auto move_row = [&](int from, int to) {
        for (int c = col0; c <= col1; ++c) cells_[index(c, to)] = cells_[index(c, from)];
    };
    // The copy runs away from the row that is lost, so each row is read before it is overwritten.
    // In a rectangle of one row nothing moves and the row is just blanked.
    if (up) {
        for (int r = row0; r < row1; ++r) move_row(r + 1, r);
    } else {
        for (int r = row1; r > row0; --r) move_row(r - 1, r);
    }
    const int blank_row = up ? row1 : row0;
    for (int c = col0; c <= col1; ++c) cells_[index(c, blank_row)] = Cell{' ', attr, CellHalf::single};
    // Halves of characters that straddled the rectangle's sides no longer
    // meet their partners.
    for (int r = row0; r <= row1; ++r) {
        Cell& first = cells_[index(col0, r)];
        if (first.half == CellHalf::right) first = Cell{' ', first.attr, CellHalf::single};
        Cell& last = cells_[index(col1, r)];
        if (last.half == CellHalf::left) last = Cell{' ', last.attr, CellHalf::single};
        // The cells just outside did not move, so their partners inside are gone: with col0 = 10,
        // a left half at column 9 is blanked in each row.
        if (col0 > 0) {
            Cell& out = cells_[index(col0 - 1, r)];
            if (out.half == CellHalf::left) out = Cell{' ', out.attr, CellHalf::single};
        }
        if (col1 + 1 < kCols) {
            Cell& out = cells_[index(col1 + 1, r)];
            if (out.half == CellHalf::right) out = Cell{' ', out.attr, CellHalf::single};
        }
    }
    ++generation_;
}

CellText cell_glyph(const CellGrid& grid, int col, int row) {
    const Cell& c = grid.at(col, row);
    if (c.half == CellHalf::left) return sjis_pair_text(c.code, grid.at(col + 1, row).code);
    // The left cell already gave the whole character, so the right one adds no text and a row
    // yields each pair once.
    if (c.half == CellHalf::right) return {"", 0, false};
    switch (c.code) {
    case 0x00: return {" ", 1, false};
    case 0x1C: return {"\xEF\xBF\xAB", 1, false};  // tab mark, halfwidth →
    case 0x1D: return {"\xEF\xBF\xA9", 1, false};  // halfwidth ←
    case 0x1E: return {"\xEF\xBF\xAA", 1, false};  // halfwidth ↑
    case 0x1F: return {"\xEF\xBF\xAC", 1, false};  // line-end mark, halfwidth ↓
    default: return sjis_byte_text(c.code);
    }
}

const char* narrow_ambiguous_pad(const CellText& text) {
    struct Continued {
        const char* piece;
        const char* line;
    };
    static constexpr const char* kLight = "\u2500";  // ─
    static constexpr const char* kHeavy = "\u2501";  // ━
    static constexpr Continued kPieces[] = {
        // ─ ┌ └ ├ ┬ ┴ ┼, and ┠ ┰ ┸ ╂ (heavy vertical, light horizontal)
        {"\u2500", kLight}, {"\u250C", kLight}, {"\u2514", kLight}, {"\u251C", kLight},
        {"\u252C", kLight}, {"\u2534", kLight}, {"\u253C", kLight}, {"\u2520", kLight},
        {"\u2530", kLight}, {"\u2538", kLight}, {"\u2542", kLight},
        // ━ ┏ ┗ ┣ ┳ ┻ ╋, and ┝ ┯ ┷ ┿ (light vertical, heavy horizontal)
        {"\u2501", kHeavy}, {"\u250F", kHeavy}, {"\u2517", kHeavy}, {"\u2523", kHeavy},
        {"\u2533", kHeavy}, {"\u253B", kHeavy}, {"\u254B", kHeavy}, {"\u251D", kHeavy},
        {"\u252F", kHeavy}, {"\u2537", kHeavy}, {"\u253F", kHeavy},
        {"\u2015", "\u2015"},  // ― the horizontal bar
    };
    // Pieces are compared by their UTF-8 bytes. The result points to a string literal, so it stays
    // valid and must not be freed.
    if (text.ambiguous && text.utf8) {
        for (const Continued& c : kPieces)
            if (std::strcmp(text.utf8, c.piece) == 0) return c.line;
    }
    return " ";
}

std::string CellGrid::row_text(int row) const {
    std::string out;
    if (row < 0 || row >= rows_) return out;
    for (int c = 0; c < kCols; ++c) out += cell_glyph(*this, c, row).utf8;
    return out;
}

std::string CellGrid::row_attrs(int row) const {
    std::string out;
    if (row < 0 || row >= rows_) return out;
    for (int c = 0; c < kCols; ++c) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02X", cells_[index(c, row)].attr);
        if (c) out.push_back(' ');
        out += buf;
    }
    return out;
}

}  // namespace rova
