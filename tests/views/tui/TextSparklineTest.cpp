#include "views/tui/TextSparkline.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(TextSparkline, ChartsScaleLikeTheWindowNewestOnTheRight)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One row: eighths of a cell. Zero, negative and NaN sit on the bottom edge, above 1 is full.
    EXPECT_EQ(TextSparkline::chart({0, 0.5, 1, -1, nan, 2}, 8, 1),
              QStringList{QStringLiteral("  \u2581\u2584\u2588\u2581\u2581\u2588")});
    // Two rows: half fills the lower row, three quarters reaches half-way up the upper one.
    EXPECT_EQ(TextSparkline::chart({0.5, 0.75, 1}, 3, 2),
              (QStringList{QStringLiteral(" \u2584\u2588"), QStringLiteral("\u2588\u2588\u2588")}));
    // More values than columns: the newest.
    EXPECT_EQ(TextSparkline::chart({1, 1, 0, 0.5}, 2, 1), QStringList{QStringLiteral("\u2581\u2584")});
    EXPECT_TRUE(TextSparkline::chart({1}, 0, 1).isEmpty());
}

TEST(TextSparkline, BarsFillInHalfColumns)
{
    struct Case {
        double fraction;
        int width;
        const char16_t* filled;
        int rest;
    };
    const Case cases[] = {
        {0, 4, u"", 4},     {0.5, 4, u"\u2501\u2501", 2}, {0.25, 2, u"\u2578", 1},
        {1.5, 3, u"\u2501\u2501\u2501", 0}, {0.99, 3, u"\u2501\u2501\u2501", 0},
    };
    for (const Case& c : cases) {
        const TextSparkline::Bar bar = TextSparkline::bar(c.fraction, c.width);
        EXPECT_EQ(bar.filled, QString::fromUtf16(c.filled)) << c.fraction;
        EXPECT_EQ(bar.rest, QString(c.rest, QChar(0x2500))) << c.fraction;
    }
}

} // namespace
