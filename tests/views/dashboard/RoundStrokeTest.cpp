#include "views/dashboard/RoundStroke.h"

#include <QPainter>
#include <QPen>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A chart's line: `values` (0-1, 0 at the bottom) spread over the width.
QPolygonF chartLine(const QList<double>& values, QSizeF size)
{
    QPolygonF line;
    const double step = size.width() / static_cast<double>(values.size() - 1);
    for (qsizetype i = 0; i < values.size(); ++i)
        line << QPointF(static_cast<double>(i) * step, size.height() - size.height() * values[i]);
    return line;
}

QImage blank(QSize size, double dpr, const QColor& under)
{
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(under);
    return image;
}

// The same line through QPainter's own stroker, antialiased.
QImage qtStroke(QImage image, const QPolygonF& line, double width, const QColor& color)
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(line);
    return image;
}

struct Difference {
    int largest = 0;        // the largest difference of a channel, 0-255
    double meanOfDrawn = 0; // mean of the largest channel difference over pixels either drew
    double inkRatio = 0;    // how much alpha ours added against Qt's
};

Difference compare(const QImage& ours, const QImage& theirs, const QImage& under)
{
    Difference d;
    double sum = 0, oursInk = 0, theirInk = 0;
    int drawn = 0;
    for (int y = 0; y < ours.height(); ++y) {
        for (int x = 0; x < ours.width(); ++x) {
            const QRgb a = ours.pixel(x, y), b = theirs.pixel(x, y), u = under.pixel(x, y);
            if (a == u && b == u)
                continue;
            const int diff = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            d.largest = std::max(d.largest, diff);
            sum += diff;
            ++drawn;
            // Ink: how far each pixel moved from what was under it.
            oursInk += std::abs(qRed(a) - qRed(u)) + std::abs(qGreen(a) - qGreen(u)) + std::abs(qAlpha(a) - qAlpha(u));
            theirInk += std::abs(qRed(b) - qRed(u)) + std::abs(qGreen(b) - qGreen(u)) + std::abs(qAlpha(b) - qAlpha(u));
        }
    }
    d.meanOfDrawn = drawn ? sum / drawn : 0;
    d.inkRatio = theirInk > 0 ? oursInk / theirInk : 0;
    return d;
}

} // namespace

// The stroke by distance looks as QPainter's does: same place, colour and weight.
// Pixels differ where QPainter's outline overlaps itself at the joins (its coverage adds
// up there, a faint bead at every point) and on the inside of sharp turns.
TEST(RoundStroke, MatchesQPaintersRoundJoinedStroke)
{
    QList<double> walk;
    double v = 0.4;
    for (int i = 0; i < 60; ++i) {
        v = std::clamp(v + ((i * 37) % 11 - 5) / 30.0, 0.0, 1.0);
        walk << v;
    }
    const struct {
        const char* name;
        QPolygonF line;
        QSize size;
        double dpr;
        QColor under;
    } cases[] = {
        {"flat on a pixel edge", QPolygonF({{0, 12}, {130, 12}}), {130, 24}, 1, Qt::transparent},
        {"flat across pixel centres", QPolygonF({{0, 12.5}, {130, 12.5}}), {130, 24}, 1, Qt::transparent},
        {"a minute of figures", chartLine(walk, {130, 24}), {130, 24}, 1, Qt::transparent},
        {"over an opaque card", chartLine(walk, {130, 24}), {130, 24}, 1, QColor(246, 246, 246)},
        {"at twice the pixels", chartLine(walk, {130, 24}), {130, 24}, 2, Qt::transparent},
        {"along the top and bottom edges", chartLine({1, 1, 0, 0, 1}, {60, 24}), {60, 24}, 1, Qt::transparent},
        {"reaching past the image", QPolygonF({{-20, 30}, {40, 4}, {90, -10}}), {60, 24}, 1, Qt::transparent},
    };
    // Red and blue apart, so a swapped channel shows.
    const QColor color(230, 40, 10, 217);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage under = blank(c.size, c.dpr, c.under);
        QImage ours = under;
        strokeRoundPolyline(ours, c.line, 1.5, color);
        const QImage theirs = qtStroke(under, c.line, 1.5, color);
        const Difference d = compare(ours, theirs, under);
        EXPECT_GT(d.inkRatio, 0.9);
        EXPECT_LT(d.inkRatio, 1.05);
        EXPECT_LT(d.meanOfDrawn, 12.0);
        EXPECT_LT(d.largest, 128);
    }
}

TEST(RoundStroke, APointIsARoundDotAndNothingDrawsNothing)
{
    const QColor color(0, 120, 255);
    QImage image = blank({20, 20}, 1, Qt::transparent);
    strokeRoundPolyline(image, QPolygonF({{10, 10}}), 6, color);
    // Full at the centre, the same part of the pen at its edge all round, nothing beyond.
    EXPECT_EQ(image.pixelColor(9, 9), color);
    const int edge = qAlpha(image.pixel(12, 9));
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    for (const QPoint p : {QPoint(7, 9), QPoint(9, 12), QPoint(9, 7), QPoint(7, 10), QPoint(10, 12)})
        EXPECT_EQ(qAlpha(image.pixel(p)), edge) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(13, 9), QPoint(6, 10), QPoint(12, 12), QPoint(7, 7)})
        EXPECT_EQ(qAlpha(image.pixel(p)), 0) << p.x() << "," << p.y();

    const QImage before = blank({20, 20}, 1, Qt::transparent);
    const struct {
        const char* name;
        QPolygonF line;
        double width;
        QColor color;
    } nothing[] = {
        {"no points", {}, 2, color},
        {"no width", QPolygonF({{0, 0}, {20, 20}}), 0, color},
        {"a transparent pen", QPolygonF({{0, 0}, {20, 20}}), 2, Qt::transparent},
        {"all outside", QPolygonF({{-10, -10}, {40, -10}}), 2, color},
    };
    for (const auto& c : nothing) {
        SCOPED_TRACE(c.name);
        QImage untouched = before;
        strokeRoundPolyline(untouched, c.line, c.width, c.color);
        EXPECT_EQ(untouched, before);
    }
}
