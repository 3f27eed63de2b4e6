#include "views/dashboard/LiveDot.h"

#include "views/dashboard/Easing.h"
#include "platform/widgets/NamedColor.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kCycleMs = 2400; // fade out and back in
constexpr double kDeepest = 0.7;  // how far the opacity falls

} // namespace

PulseFrame pulseFrame(qint64 elapsedMs, int levels)
{
    const double t = static_cast<double>(elapsedMs % kCycleMs) / kCycleMs; // 0-1 over the cycle
    const bool fading = t < 0.5;
    const double half = fading ? t * 2 : (1 - t) * 2; // 0 at full, 1 at the deepest
    const int level = static_cast<int>(std::lround(easeInOut(half) * levels));

    // The next step's boundary, half-way between this level and the next one the fade meets.
    double nextT;
    if (fading && level < levels)
        nextT = easeInOutInverse((level + 0.5) / levels) / 2;
    else if (!fading && level > 0)
        nextT = 1 - easeInOutInverse((level - 0.5) / levels) / 2;
    else if (fading) // at the deepest: the first step back
        nextT = 1 - easeInOutInverse((levels - 0.5) / levels) / 2;
    else // back at full: the first step of the next cycle
        nextT = 1 + easeInOutInverse(0.5 / levels) / 2;
    // Half a millisecond past the boundary, so the frame lands on the new step.
    const double untilMs = (nextT - t) * kCycleMs + 0.5;
    return {1 - kDeepest * level / levels, std::max(1, static_cast<int>(std::ceil(untilMs)))};
}

LiveDot::LiveDot(QWidget* parent) : QWidget(parent)
{
    setFixedSize(7, 7);
    // The dot paints its square whole, window colour round the circle, so a frame of the
    // pulse paints only the dot and not the window, header and view under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Offline"));
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    connect(&frame_, &QTimer::timeout, this, &LiveDot::step);
}

void LiveDot::setLive(bool live)
{
    if (live == live_)
        return;
    live_ = live;
    frames_.clear();
    setAccessibleName(live ? QStringLiteral("Live") : QStringLiteral("Offline"));
    sync();
    update();
}

void LiveDot::setPulsing(bool on)
{
    wanted_ = on;
    sync();
}

void LiveDot::sync()
{
    if (wanted_ && live_) {
        if (!isPulsing()) {
            clock_.start();
            step();
        }
    } else {
        clock_.invalidate();
        frame_.stop();
        if (opacity_ != 1) {
            opacity_ = 1;
            update();
        }
    }
}

void LiveDot::step()
{
    // A frame only where the dot's shade changes; nothing in between.
    // Painted and sent at once: through update() each frame would post an event and
    // wake the loop a second time for it.
    const PulseFrame f = pulseFrame(clock_.elapsed());
    if (f.opacity != opacity_) {
        opacity_ = f.opacity;
        repaint();
    }
    frame_.start(f.nextInMs);
}

void LiveDot::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange)
        frames_.clear();
    QWidget::changeEvent(event);
}

const QImage& LiveDot::frame()
{
    const qreal dpr = devicePixelRatioF();
    for (const auto& [opacity, image] : frames_) {
        if (opacity == opacity_ && image.devicePixelRatio() == dpr)
            return image;
    }
    QImage image(size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    QPainter p(&image);
    p.fillRect(rect(), palette().window());
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    p.setPen(Qt::NoPen);
    p.setBrush(namedColor(live_ ? NamedColor::Mint : NamedColor::Red));
    p.drawEllipse(QRectF(0, 0, 7, 7));
    p.end();
    frames_.append({opacity_, image});
    return frames_.constLast().second;
}

void LiveDot::stepWithRepaint(int withinMs)
{
    if (!isPulsing() || !frame_.isActive())
        return;
    const int remaining = frame_.remainingTime();
    if (remaining > withinMs)
        return;
    const PulseFrame f = pulseFrame(clock_.elapsed() + remaining);
    if (f.opacity == opacity_)
        return;
    opacity_ = f.opacity;
    update();
    frame_.start(remaining + f.nextInMs);
}

void LiveDot::paintEvent(QPaintEvent*)
{
    // Each frame of the pulse only copies its shade, drawn the first time it was shown.
    QPainter p(this);
    p.drawImage(QPointF(0, 0), frame());
}
