#pragma once

#include <QRgb>
#include <QStringView>

#include <vector>

// How one cell is drawn: an optional foreground colour, bold, faint.
struct CellStyle {
    QRgb color = 0;
    bool colored = false;
    bool bold = false;
    bool faint = false;

    bool operator==(const CellStyle&) const = default;
};

// One terminal cell. A wide character sits in its first cell with width 2; the cell
// to its right has width 0 and is covered by it.
struct Cell {
    char32_t ch = U' ';
    unsigned char width = 1;
    CellStyle style;

    bool operator==(const Cell&) const = default;
};

// A screen's worth of cells, as the terminal should show them.
class CellGrid {
public:
    CellGrid() = default;
    CellGrid(int columns, int rows);

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    const Cell& at(int x, int y) const { return cells_[static_cast<size_t>(y * columns_ + x)]; }

    // Writes `text` from column x of row y, at most `limit` columns (to the right edge when
    // negative); returns the columns written. Characters of no width are dropped, control
    // characters too; a wide character that does not fit becomes a space.
    int put(int x, int y, QStringView text, CellStyle style, int limit = -1);
    // One character `count` times.
    void repeat(int x, int y, char32_t ch, int count, CellStyle style);

    bool operator==(const CellGrid&) const = default;

private:
    void set(int x, int y, char32_t ch, unsigned char width, CellStyle style);

    int columns_ = 0;
    int rows_ = 0;
    std::vector<Cell> cells_;
};
