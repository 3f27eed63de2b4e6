/*
 * Checks three separate things: the points a sparkline is drawn through, how often the widget
 * draws itself again, and the text of a network rate. The geometry tests call a plain function
 * with values and a size and need no window. The widget test instead keeps one live sparkline and
 * reads both its render counter and its grabbed pixels, so its steps build on each other.
 */
#include "views/cards/CardsModel.h"
#include "engine/FigureText.h"
#include "views/dashboard/Sparkline.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Turns points into text so that a mismatch prints its coordinates. std::to_string keeps six
// decimals, so smaller differences go unnoticed.
std::string show(const QPolygonF& poly)
{
    std::string out;
    for (const QPointF& p : poly)
        out += "(" + std::to_string(p.x()) + "," + std::to_string(p.y()) + ")";
    return out;
}

} // namespace

TEST(SparklineGeometry, ShapesFromDataAndSize)
{
    // A value v lies at height × (1 − v), and the points are width / (count − 1) apart. With three
    // values in 10 × 40, 0.25 lands at y = 30 and the step is 5. The dot is a 5 × 5 square centred
    // on the last point, so (10, 10) gives a corner at (7.5, 7.5).
    struct Case {
        const char* name;
        QList<double> data;
        QSizeF size;
        QPolygonF line;
        QRectF dot;
    } cases[] = {
        {"empty", {}, {100, 24}, {}, {}},
        {"one value draws nothing", {0.5}, {100, 24}, {}, {}},
        {"two values span edge to edge", {0, 1}, {100, 24}, QPolygonF({{0, 24}, {100, 0}}), {97.5, -2.5, 5, 5}},
        {"out-of-range values pin to the edges", {-0.5, 0, 1, 1.7}, {90, 24},
         QPolygonF({{0, 24}, {30, 24}, {60, 0}, {90, 0}}), {87.5, -2.5, 5, 5}},
        {"steps follow the count", {0.25, 0.5, 0.75}, {10, 40}, QPolygonF({{0, 30}, {5, 20}, {10, 10}}),
         {7.5, 7.5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SparklineGeometry g = sparklineGeometry(c.data, c.size);
        EXPECT_EQ(show(g.line), show(c.line));
        EXPECT_EQ(g.dot, c.dot);
        // Without a line there is no last point to close the area from, so the loop must leave
        // before constLast().
        if (c.line.isEmpty()) {
            EXPECT_TRUE(g.area.isEmpty());
            continue;
        }
        // The area is the line closed along the bottom edge.
        QPolygonF area = c.line;
        area << QPointF(c.line.constLast().x(), c.size.height()) << QPointF(0, c.size.height());
        EXPECT_EQ(show(g.area), show(area));
    }
}

TEST(SparklineGeometry, SixtyValuesEndOnTheRightEdge)
{
    QList<double> data;
    // Sixty points leave 59 gaps, which is why the second point is expected at 153 / 59.
    for (int i = 0; i < 60; ++i)
        data << (i % 7) / 6.0;
    const SparklineGeometry g = sparklineGeometry(data, {153, 24});
    ASSERT_EQ(g.line.size(), 60);
    EXPECT_DOUBLE_EQ(g.line.constLast().x(), 153);
    EXPECT_DOUBLE_EQ(g.line[1].x(), 153.0 / 59);
}

// Repaints copy the drawing; only new data, a new tint or a new size draws it again,
// once however often it is painted afterwards.
TEST(Sparkline, DrawsAgainOnlyForNewDataTintOrSize)
{
    Sparkline spark;
    spark.resize(130, 24);
    spark.setData({0.2, 0.5, 0.4}, QColor(0, 199, 190));
    spark.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&spark));
    spark.repaint();
    ASSERT_EQ(spark.renderCount(), 1);

    // The order matters: each case starts from the widget the one before left behind. The new tint
    // repeats the four values just set, so that only the colour differs.
    const struct {
        const char* name;
        std::function<void(Sparkline&)> change;
        bool drawsAgain;
    } cases[] = {
        {"a repaint", [](Sparkline& s) { s.update(); }, false},
        {"the same data", [](Sparkline& s) { s.setData({0.2, 0.5, 0.4}, QColor(0, 199, 190)); }, false},
        {"a new value", [](Sparkline& s) { s.setData({0.2, 0.5, 0.4, 0.9}, QColor(0, 199, 190)); }, true},
        {"a new tint", [](Sparkline& s) { s.setData({0.2, 0.5, 0.4, 0.9}, QColor(255, 59, 48)); }, true},
        {"a new size", [](Sparkline& s) { s.resize(150, 24); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the grab, so a grab that caused a drawing of its own would be counted too.
        const int before = spark.renderCount();
        const QImage shown = spark.grab().toImage();
        c.change(spark);
        spark.repaint();
        spark.repaint();
        EXPECT_EQ(spark.renderCount(), before + (c.drawsAgain ? 1 : 0));
        EXPECT_EQ(spark.grab().toImage() != shown, c.drawsAgain);
    }
}

// The unit is chosen before rounding: 1048575 is still below a megabyte and reads 1024 KB/s, not
// 1.0 MB/s.
TEST(FormatNet, UnitsAndRounding)
{
    const struct {
        double bps;
        const char* text;
    } cases[] = {
        {0, "0 B/s"},
        {1023, "1023 B/s"},
        {1023.6, "1024 B/s"},
        {1024, "1 KB/s"},
        {1536, "2 KB/s"},     // 1.5 rounds to even
        {2560, "2 KB/s"},     // 2.5 too
        {1048575, "1024 KB/s"},
        {1048576, "1.0 MB/s"},
        {5 * 1048576.0, "5.0 MB/s"},
        {1.25 * 1048576, "1.2 MB/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNet(c.bps).toStdString(), c.text) << c.bps;
    EXPECT_EQ(formatNet(std::nan("")).toStdString(), "nan B/s");
}
