#pragma once

#include "views/tui/CellGrid.h"

#include <QString>

// A row of a grid as text: wide characters once, the cells they cover left out.
inline QString rowText(const CellGrid& grid, int y)
{
    QString out;
    for (int x = 0; x < grid.columns(); ++x) {
        const Cell& cell = grid.at(x, y);
        if (cell.width == 0)
            continue;
        out += QString::fromUcs4(&cell.ch, 1);
    }
    return out;
}

inline QString gridText(const CellGrid& grid)
{
    QString out;
    for (int y = 0; y < grid.rows(); ++y)
        out += rowText(grid, y) + QLatin1Char('\n');
    return out;
}
