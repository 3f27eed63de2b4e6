/*
 * Keeps a screen as one row-major array of cells and writes text into it by columns. put() and
 * repeat() clip to the grid before they call set(), which checks no bounds itself but blanks the
 * other half of a wide character it cuts.
 */
#include "views/tui/CellGrid.h"

#include "platform/terminal/TerminalText.h"

#include <QList>

#include <algorithm>

CellGrid::CellGrid(int columns, int rows)
    : columns_(std::max(columns, 0)), rows_(std::max(rows, 0)),
      cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_))
{
}

void CellGrid::set(int x, int y, char32_t ch, unsigned char width, CellStyle style)
{
    Cell& cell = cells_[static_cast<size_t>(y * columns_ + x)];
    // Overwriting half of a wide character leaves a space in its other half.
    if (cell.width == 2 && width != 2 && x + 1 < columns_)
        cells_[static_cast<size_t>(y * columns_ + x + 1)] = Cell{U' ', 1, cell.style};
    if (cell.width == 0 && width != 0 && x > 0)
        cells_[static_cast<size_t>(y * columns_ + x - 1)] = Cell{U' ', 1, cell.style};
    cell = Cell{ch, width, style};
}

int CellGrid::put(int x, int y, QStringView text, CellStyle style, int limit)
{
    if (y < 0 || y >= rows_ || x < 0 || x >= columns_)
        return 0;
    const int end = limit < 0 ? columns_ : std::min(columns_, x + limit);
    int at = x;
    for (const uint u : text.toUcs4()) {
        const char32_t c = u;
        if (c == U'\t' || c < 0x20)
            continue;
        const int w = TerminalText::charWidth(c);
        if (w == 0)
            continue;
        // With a limit of 3, two wide characters give the first one and a space, and 3 is
        // returned.
        if (at + w > end) {
            if (at < end)
                set(at++, y, U' ', 1, style);
            break;
        }
        set(at, y, c, static_cast<unsigned char>(w), style);
        // Claims the covered cell; if a wide character began there, set() blanks that one's right
        // half.
        if (w == 2)
            set(at + 1, y, U' ', 0, style);
        at += w;
    }
    return at - x;
}

void CellGrid::repeat(int x, int y, char32_t ch, int count, CellStyle style)
{
    if (y < 0 || y >= rows_)
        return;
    // Clips at both ends: x = -2 with count 5 fills columns 0 to 2.
    for (int i = std::max(x, 0); i < std::min(columns_, x + count); ++i)
        set(i, y, ch, 1, style);
}
