#include "dashboard/LiveDot.h"

#include "platform/NamedColor.h"

#include <QPainter>
#include <QEasingCurve>
#include <QTimeLine>

LiveDot::LiveDot(QWidget* parent) : QWidget(parent), pulse_(new QTimeLine(2400, this))
{
    setFixedSize(7, 7);
    setAccessibleName(QStringLiteral("Offline"));
    // One cycle is the fade out and back in; each half eases in and out. A slow fade of
    // a 7-point dot fades as smoothly at 10 frames a second as at 60, for a sixth of the work.
    pulse_->setLoopCount(0);
    pulse_->setUpdateInterval(100);
    pulse_->setEasingCurve(QEasingCurve::Linear);
    connect(pulse_, &QTimeLine::valueChanged, this, [this](qreal t) {
        const double half = t < 0.5 ? t * 2 : (1 - t) * 2;
        opacity_ = 1.0 - 0.7 * QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(half);
        update();
    });
}

void LiveDot::setLive(bool live)
{
    if (live == live_)
        return;
    live_ = live;
    setAccessibleName(live ? QStringLiteral("Live") : QStringLiteral("Offline"));
    sync();
    update();
}

void LiveDot::setPulsing(bool on)
{
    wanted_ = on;
    sync();
}

bool LiveDot::isPulsing() const
{
    return pulse_->state() == QTimeLine::Running;
}

void LiveDot::sync()
{
    if (wanted_ && live_) {
        if (!isPulsing())
            pulse_->start();
    } else {
        pulse_->stop();
        opacity_ = 1;
    }
}

void LiveDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    p.setPen(Qt::NoPen);
    p.setBrush(namedColor(live_ ? NamedColor::Mint : NamedColor::Red));
    p.drawEllipse(QRectF(0, 0, 7, 7));
}
