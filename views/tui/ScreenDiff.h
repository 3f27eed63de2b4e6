#pragma once

#include "views/tui/CellGrid.h"
#include "views/tui/ColorDepth.h"

#include <QByteArray>

// The bytes that turn a terminal showing `before` into one showing `after`: only the
// cells that changed are written, each run after one cursor move. A grid of another
// size (a first frame, a resize) clears the screen and writes every cell.
QByteArray screenDiff(const CellGrid& before, const CellGrid& after, ColorDepth depth);

// The SGR sequence that sets `style` from a reset state.
QByteArray styleSequence(const CellStyle& style, ColorDepth depth);
