#pragma once

#include <QRect>
#include <QString>

#include <vector>

// Where the dashboard's parts lie on a terminal of columns × rows: a header row, the
// cards in rows of five, three, two or one (the most that fit the width), a footer row.
struct CardLayout {
    static constexpr int minCardWidth = 20;
    static constexpr int minCardHeight = 4; // caption, value, detail, one chart row
    static constexpr int maxCardHeight = 7;  // charts of up to four rows
    static constexpr int headerRows = 1;
    static constexpr int footerRows = 1;
    static constexpr int margin = 1; // columns left and right
    static constexpr int gap = 2;    // columns between cards

    bool fits = false;
    int perRow = 0;
    std::vector<QRect> cards; // in reading order; x = column, y = row
    int footerRow = 0;

    // What sizes would fit, for the message shown when nothing does.
    static QString neededSize();
    // The smallest terminal for `perRow` cards a row.
    static int widthFor(int perRow);
    static int heightFor(int perRow, int cardCount);
};

CardLayout layoutCards(int columns, int rows, int cardCount);
