#pragma once

#include "engine/ProcessList.h"
#include "views/tui/CellGrid.h"

#include <QRect>

// The terminal dashboard's processes table, under the cards: a line of column names
// (the sorted one bold) and the processes in that order, as many as fit.
namespace ProcessText {

// The fewest rows worth a table: the names and two processes.
inline constexpr int minRows = 3;

// Rows the table gets below `cardCount` cards on a terminal of this size: those the
// cards leave once they are at their tallest (with a blank row after each row of
// cards), so the cards lie where they would without it; 0 when that leaves fewer than
// minRows.
int rowsFor(int columns, int rows, int cardCount);

// Draws into `area` (full width of the grid, `area.height()` rows).
void draw(CellGrid& grid, const QRect& area, const ProcessList& list, ProcessOrder order);

} // namespace ProcessText
