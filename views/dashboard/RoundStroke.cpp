/*
 * Draws a thick round-ended line straight into an image's pixels in two passes. The first records,
 * for each pixel near the line, the squared distance from its centre to the closest segment; the
 * second turns that distance into coverage and blends the colour once per pixel. The two passes
 * share the distance buffer and the rectangle of pixels worth visiting.
 */
#include "views/dashboard/RoundStroke.h"

#include <QRect>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

void strokeRoundPolyline(QImage& image, const QPolygonF& line, double width, const QColor& color)
{
    Q_ASSERT(image.format() == QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    // Written as !(width > 0) so that a NaN width returns here too.
    if (line.isEmpty() || w <= 0 || h <= 0 || !(width > 0) || color.alpha() == 0)
        return;
    const double scale = image.devicePixelRatio();
    // A pixel whose centre lies this far from the line or further gets nothing.
    const double reach = width * scale / 2 + 0.5;
    const double reach2 = reach * reach;

    // The squared distance from each pixel centre to the nearest segment.
    std::vector<float> nearest(static_cast<size_t>(w) * static_cast<size_t>(h), std::numeric_limits<float>::max());
    QRect touched;
    // A single point still makes one segment, from the point to itself, which comes out as a round
    // dot.
    const qsizetype segments = std::max<qsizetype>(1, line.size() - 1);
    for (qsizetype i = 0; i < segments; ++i) {
        const QPointF a = line[i] * scale;
        const QPointF b = line[std::min(i + 1, line.size() - 1)] * scale;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x(), b.x()) - reach)));
        const int x1 = std::min(w - 1, static_cast<int>(std::ceil(std::max(a.x(), b.x()) + reach)));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min(a.y(), b.y()) - reach)));
        const int y1 = std::min(h - 1, static_cast<int>(std::ceil(std::max(a.y(), b.y()) + reach)));
        if (x0 > x1 || y0 > y1)
            continue;
        // If no segment meets the image this stays a null rectangle, whose bottom is above its
        // top, so the blending loop doesn't run.
        touched |= QRect(QPoint(x0, y0), QPoint(x1, y1));
        const double dx = b.x() - a.x();
        const double dy = b.y() - a.y();
        const double length2 = dx * dx + dy * dy;
        for (int y = y0; y <= y1; ++y) {
            const double py = y + 0.5 - a.y();
            float* row = nearest.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5 - a.x();
                // The clamp makes the round caps: past an end, distance is measured to the end
                // point itself. From (0,0) to (10,0), a centre 12.5 along gives 1.25, clamped to
                // 1. A zero-length segment skips the division.
                const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
                const double ex = px - t * dx;
                const double ey = py - t * dy;
                row[x] = std::min(row[x], static_cast<float>(ex * ex + ey * ey));
            }
        }
    }

    // Source-over with the colour premultiplied and scaled by each pixel's coverage.
    const double alpha = color.alphaF();
    const double red = color.redF() * alpha * 255;
    const double green = color.greenF() * alpha * 255;
    const double blue = color.blueF() * alpha * 255;
    const double opacity = alpha * 255;
    const auto mix = [](double source, int under, double keep) {
        return std::min(255, static_cast<int>(std::lround(source + under * keep)));
    };
    for (int y = touched.top(); y <= touched.bottom(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(y));
        const float* row = nearest.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = touched.left(); x <= touched.right(); ++x) {
            const double d2 = row[x];
            // Also skips pixels inside the joint rectangle that no segment's own box reached,
            // which still hold the float maximum.
            if (d2 >= reach2)
                continue;
            const double coverage = std::min(1.0, reach - std::sqrt(d2));
            const double keep = 1 - alpha * coverage;
            const QRgb under = pixels[x];
            pixels[x] = qRgba(mix(red * coverage, qRed(under), keep), mix(green * coverage, qGreen(under), keep),
                              mix(blue * coverage, qBlue(under), keep), mix(opacity * coverage, qAlpha(under), keep));
        }
    }
}
