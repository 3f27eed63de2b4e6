/*
 * Computes where the cards go on the terminal. layoutCards() tries the cards per row from most to
 * fewest, takes the first count the width allows, and then checks the height. It uses the same
 * widthFor() and heightFor() as neededSize(), so the layout and the message agree. When nothing
 * fits, the result keeps `fits` false and has no cards.
 */
#include "views/tui/CardLayout.h"

#include <QStringList>

#include <algorithm>

namespace {

constexpr int kPerRowChoices[] = {5, 3, 2, 1};
constexpr int kCards = 15;

// Rounds up: 15 cards at 2 a row take (15 + 1) / 2 = 8 rows.
int rowsOfCards(int perRow, int cardCount)
{
    return (cardCount + perRow - 1) / perRow;
}

} // namespace

int CardLayout::widthFor(int perRow)
{
    return 2 * margin + perRow * minCardWidth + (perRow - 1) * gap;
}

int CardLayout::heightFor(int perRow, int cardCount)
{
    return headerRows + footerRows + rowsOfCards(perRow, cardCount) * minCardHeight;
}

QString CardLayout::neededSize()
{
    QStringList sizes;
    for (const int perRow : kPerRowChoices)
        sizes << QStringLiteral("%1×%2").arg(widthFor(perRow)).arg(heightFor(perRow, kCards));
    return sizes.join(QStringLiteral(", "));
}

CardLayout layoutCards(int columns, int rows, int cardCount)
{
    CardLayout layout;
    for (const int perRow : kPerRowChoices) {
        if (columns < CardLayout::widthFor(perRow))
            continue;
        if (rows < CardLayout::heightFor(perRow, cardCount))
            return layout; // fewer a row would need even more rows
        layout.fits = true;
        layout.perRow = perRow;
        const int cardRows = rowsOfCards(perRow, cardCount);
        const int room = rows - CardLayout::headerRows - CardLayout::footerRows;
        // A blank row between card rows when there is room for one; charts grow with the rest.
        const int slot = room / cardRows;
        const int height = std::min(slot > CardLayout::minCardHeight ? slot - 1 : slot, CardLayout::maxCardHeight);
        // With 112 columns and 5 a row, inner is 102, so width is 20 and spare 2: the first two
        // cards get 21 columns, and the third starts at 1 + 2 * 22 + 2 = 47.
        const int inner = columns - 2 * CardLayout::margin - (perRow - 1) * CardLayout::gap;
        const int width = inner / perRow;
        const int spare = inner % perRow; // spread over the first cards
        for (int i = 0; i < cardCount; ++i) {
            const int row = i / perRow;
            const int col = i % perRow;
            const int x = CardLayout::margin + col * (width + CardLayout::gap) + std::min(col, spare);
            const int w = width + (col < spare ? 1 : 0);
            layout.cards.emplace_back(x, CardLayout::headerRows + row * std::min(slot, height + 1), w, height);
        }
        layout.footerRow = rows - 1;
        return layout;
    }
    return layout;
}
