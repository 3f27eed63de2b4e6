#include "GridText.h"

#include <gtest/gtest.h>

namespace {

const CellStyle kStyle{};

TEST(CellGrid, WideCharactersTakeTwoCellsAndColumnsLineUp)
{
    CellGrid grid(20, 3);
    // The battery card's emoji and the temperature's degree sign.
    EXPECT_EQ(grid.put(0, 0, u"On battery \U0001F50B", kStyle), 13);
    EXPECT_EQ(grid.at(11, 0).width, 2);
    EXPECT_EQ(grid.at(12, 0).width, 0);
    EXPECT_EQ(grid.put(13, 0, u"|", kStyle), 1);
    EXPECT_EQ(grid.put(0, 1, u"47 \u00B0C \u2193 \u2191", kStyle), 9);
    EXPECT_EQ(grid.put(9, 1, u"|", kStyle), 1);
    // A combining mark and a variation selector take no cell.
    EXPECT_EQ(grid.put(0, 2, u"e\u0301\u26A1\uFE0F", kStyle), 3);
    EXPECT_EQ(rowText(grid, 0).trimmed(), QStringLiteral("On battery \U0001F50B|"));
}

TEST(CellGrid, WritingIsClippedAndNeverLeavesHalfAWideCharacter)
{
    CellGrid grid(6, 2);
    // No room for the second half: a space instead.
    EXPECT_EQ(grid.put(0, 0, u"abcd\U0001F50C", kStyle, 5), 5);
    EXPECT_EQ(rowText(grid, 0), QStringLiteral("abcd  "));
    EXPECT_EQ(grid.put(4, 1, u"xyz", kStyle), 2);
    EXPECT_EQ(grid.put(7, 1, u"x", kStyle), 0);
    EXPECT_EQ(grid.put(0, 2, u"x", kStyle), 0);

    // Overwriting either half of a wide character blanks the other.
    CellGrid over(4, 2);
    over.put(0, 0, u"\u26A1\u26A1", kStyle);
    over.put(1, 0, u"x", kStyle);
    EXPECT_EQ(rowText(over, 0), QStringLiteral(" x\u26A1"));
    over.put(2, 0, u"y", kStyle);
    EXPECT_EQ(rowText(over, 0), QStringLiteral(" xy "));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(over.at(x, 0).width, 1) << x;
}

} // namespace
