/*
 * Runs layoutCards() for fifteen cards over a table of terminal sizes, checking bounds, overlap
 * and reading order, and then holds the sizes that neededSize() prints against the same function.
 */
#include "views/tui/CardLayout.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct LayoutCase {
    int columns;
    int rows;
    int perRow; // 0: nothing fits
};

class CardLayoutSizes : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CardLayoutSizes, CardsWrapToTheWidthAndStayInsideWithoutOverlap)
{
    const LayoutCase c = GetParam();
    const CardLayout layout = layoutCards(c.columns, c.rows, 15);
    EXPECT_EQ(layout.fits, c.perRow != 0);
    EXPECT_EQ(layout.perRow, c.perRow);
    if (!layout.fits)
        return;
    ASSERT_EQ(layout.cards.size(), 15u);
    // Leaves out the footer row: with 24 rows the footer is row 23 and cards end at row 22 at the
    // latest.
    const QRect inside(0, CardLayout::headerRows, c.columns, layout.footerRow - CardLayout::headerRows);
    EXPECT_EQ(layout.footerRow, c.rows - 1);
    for (size_t i = 0; i < layout.cards.size(); ++i) {
        const QRect& card = layout.cards[i];
        EXPECT_TRUE(inside.contains(card)) << i;
        EXPECT_GE(card.width(), CardLayout::minCardWidth) << i;
        EXPECT_GE(card.height(), CardLayout::minCardHeight) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(card.intersects(layout.cards[j])) << i << " and " << j;
        // Reading order: left to right, then the next row down.
        if (i > 0) {
            const QRect& before = layout.cards[i - 1];
            // A multiple of perRow starts a new row: with three a row, cards 3, 6, 9 and 12 must
            // lie lower than the one before.
            EXPECT_TRUE(i % size_t(c.perRow) == 0 ? card.y() > before.y() : card.x() > before.x()) << i;
        }
    }
}

// The sizes sit on the limits: 110 columns hold five cards of 22, 109 drop to three though four
// would fit, and 65 drop from three to two.
INSTANTIATE_TEST_SUITE_P(Sizes, CardLayoutSizes,
                         ::testing::Values(LayoutCase{200, 60, 5}, LayoutCase{120, 40, 5}, LayoutCase{110, 14, 5},
                                           LayoutCase{109, 40, 3}, LayoutCase{80, 24, 3}, LayoutCase{66, 22, 3},
                                           LayoutCase{65, 40, 2}, LayoutCase{44, 34, 2}, LayoutCase{30, 62, 1},
                                           // too few rows for the cards a row that fit the width
                                           LayoutCase{120, 13, 0}, LayoutCase{109, 21, 0}, LayoutCase{80, 21, 0}, LayoutCase{44, 33, 0},
                                           LayoutCase{21, 100, 0}, LayoutCase{0, 0, 0}));

TEST(CardLayout, TheSizesNamedForATooSmallTerminalFit)
{
    // Each entry is columns×rows. 110×14 means three rows of five cards at 4 rows each, plus 2;
    // with 13 it must no longer fit.
    const QStringList sizes = CardLayout::neededSize().split(QStringLiteral(", "));
    ASSERT_EQ(sizes.size(), 4);
    for (const QString& size : sizes) {
        const QStringList wh = size.split(QChar(0x00D7));
        ASSERT_EQ(wh.size(), 2) << size.toStdString();
        EXPECT_TRUE(layoutCards(wh[0].toInt(), wh[1].toInt(), 15).fits) << size.toStdString();
        EXPECT_FALSE(layoutCards(wh[0].toInt(), wh[1].toInt() - 1, 15).fits) << size.toStdString();
    }
}

} // namespace
