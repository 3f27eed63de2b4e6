/*
 * Turns a series of fractions into a filled area, a line and a dot, and shows them from a cached
 * image. sparklineGeometry() places the shapes, paint() draws them in that order so that each lies
 * over the last, and paintEvent() calls paint() only when setData() or a new size or pixel ratio
 * has marked the image stale.
 */
#include "views/dashboard/Sparkline.h"
#include "views/dashboard/Fraction.h"
#include "views/dashboard/RoundStroke.h"

#include <QLinearGradient>
#include <QPainter>

namespace {

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

} // namespace

// The values 0, 0.5 and 1 in a 100 x 24 surface are 50 apart and give (0,24), (50,12) and (100,0).
// Fewer than two values return early, as one would make the step divide by zero.
SparklineGeometry sparklineGeometry(const QList<double>& data, const QSizeF& size)
{
    SparklineGeometry g;
    const qsizetype n = data.size();
    if (n < 2)
        return g;
    const double w = size.width();
    const double h = size.height();
    const double step = w / static_cast<double>(n - 1);
    g.line.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        g.line.append(QPointF(static_cast<double>(i) * step, h - h * clamp01(data[i])));
    g.area = g.line;
    g.area.append(QPointF(static_cast<double>(n - 1) * step, h));
    g.area.append(QPointF(0, h));
    const QPointF last = g.line.constLast();
    // The newest value sits on the right edge, so half of the dot falls outside the surface and is
    // cut off.
    g.dot = QRectF(last.x() - 2.5, last.y() - 2.5, 5, 5);
    return g;
}

Sparkline::Sparkline(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedHeight(24);
}

void Sparkline::setData(const QList<double>& data, const QColor& tint)
{
    if (data == data_ && tint == tint_)
        return;
    data_ = data;
    tint_ = tint;
    stale_ = true;
    update();
}

void Sparkline::paint(QImage& image, const QList<double>& data, const QColor& tint)
{
    const SparklineGeometry g = sparklineGeometry(data, image.deviceIndependentSize());
    if (g.isEmpty())
        return;
    {
        // This painter's scope ends before the stroke writes the pixels directly and before the
        // second painter opens on the same image.
        QPainter painter(&image);
        painter.setPen(Qt::NoPen);
        // The area's only visible edge is its top, which the antialiased line covers; filled
        // without antialiasing it rasterises to one span a row, several times cheaper.
        QLinearGradient fill(0, 0, 0, image.deviceIndependentSize().height());
        fill.setColorAt(0, withAlpha(tint, 0.22));
        fill.setColorAt(1, withAlpha(tint, 0));
        painter.setBrush(fill);
        painter.drawPolygon(g.area, Qt::WindingFill);
    }
    strokeRoundPolyline(image, g.line, 1.5, withAlpha(tint, 0.85));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(g.dot);
}

void Sparkline::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    if (drawing_.deviceIndependentSize() != QSizeF(size()) || drawing_.devicePixelRatio() != dpr) {
        drawing_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        drawing_.setDevicePixelRatio(dpr);
        stale_ = true;
    }
    if (stale_) {
        // The image is reused and a new one starts uninitialised, so it is cleared before blending
        // onto it.
        drawing_.fill(Qt::transparent);
        paint(drawing_, data_, tint_);
        stale_ = false;
        ++renderCount_;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), drawing_);
}
