/*
 * Builds the bytes that bring a terminal from one grid to the next. screenDiff() goes down the
 * rows, asks dirtyCells() what to write, and tracks where its own output leaves the cursor and the
 * style, so it sends a move or a style just when they differ. `before` must match what the
 * terminal shows, or stale cells stay on screen.
 */
#include "views/tui/ScreenDiff.h"

#include <vector>

namespace {

// Appends one code point as one to four bytes, the lead byte first; U+25CF becomes E2 97 8F.
void appendUtf8(QByteArray& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Which cells of row y must be written. A changed half of a wide character, before or
// after, takes its other half along, so that no half is left on screen.
std::vector<bool> dirtyCells(const CellGrid* before, const CellGrid& after, int y)
{
    const int n = after.columns();
    std::vector<bool> dirty(static_cast<size_t>(n), before == nullptr);
    if (!before)
        return dirty;
    for (int x = 0; x < n; ++x) {
        if (before->at(x, y) == after.at(x, y))
            continue;
        dirty[static_cast<size_t>(x)] = true;
        // Both grids count: when a narrow character replaces a wide one at column 4, the old
        // cell's width of 2 marks column 5 as well.
        for (const Cell* c : {&before->at(x, y), &after.at(x, y)}) {
            if (c->width == 2 && x + 1 < n)
                dirty[static_cast<size_t>(x + 1)] = true;
            if (c->width == 0 && x > 0)
                dirty[static_cast<size_t>(x - 1)] = true;
        }
    }
    return dirty;
}

} // namespace

QByteArray styleSequence(const CellStyle& style, ColorDepth depth)
{
    // Begins with 0, a reset, so nothing of the previous style remains and a sequence never
    // depends on the one before. Bold in basic colour 9 gives "\x1b[0;1;91m".
    QByteArray out = "\x1b[0";
    if (style.bold)
        out += ";1";
    if (style.faint)
        out += ";2";
    if (style.colored)
        out += foregroundParameters(style.color, depth);
    return out + 'm';
}

QByteArray screenDiff(const CellGrid& before, const CellGrid& after, ColorDepth depth)
{
    const bool whole = before.columns() != after.columns() || before.rows() != after.rows();
    QByteArray out;
    CellStyle current;
    bool styleKnown = false;
    if (whole) {
        // The reset goes before the erase, because a terminal may erase with the current
        // attributes. After it the style equals a default CellStyle, so plain cells need no
        // sequence of their own.
        out += "\x1b[0m\x1b[H\x1b[2J";
        styleKnown = true;
    }
    int cursorX = -1;
    int cursorY = -1;
    for (int y = 0; y < after.rows(); ++y) {
        const std::vector<bool> dirty = dirtyCells(whole ? nullptr : &before, after, y);
        for (int x = 0; x < after.columns(); ++x) {
            if (!dirty[static_cast<size_t>(x)])
                continue;
            const Cell& cell = after.at(x, y);
            if (cell.width == 0) {
                // Covered by the wide character to its left, or an orphan: blank it.
                if (x > 0 && after.at(x - 1, y).width == 2)
                    continue;
            }
            // The cursor starts at -1, so the first cell written gets a move. Terminal positions
            // count from 1: cell (0, 0) is "1;1".
            if (cursorX != x || cursorY != y) {
                out += "\x1b[" + QByteArray::number(y + 1) + ';' + QByteArray::number(x + 1) + 'H';
                cursorY = y;
            }
            if (!styleKnown || !(cell.style == current)) {
                out += styleSequence(cell.style, depth);
                current = cell.style;
                styleKnown = true;
            }
            if (cell.width == 0) {
                out += ' ';
                cursorX = x + 1;
            } else {
                appendUtf8(out, cell.ch);
                // A wide character moves the cursor two columns. At the end of a row cursorY no
                // longer matches the next row, so a move is sent and nothing relies on line
                // wrapping.
                cursorX = x + cell.width;
            }
        }
    }
    // Leaves the terminal in its default style; an empty result means there is nothing to write.
    if (!out.isEmpty())
        out += "\x1b[0m";
    return out;
}
