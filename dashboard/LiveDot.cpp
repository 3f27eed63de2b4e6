#include "dashboard/LiveDot.h"

#include "platform/NamedColor.h"

#include <QPainter>
#include <QVariantAnimation>

LiveDot::LiveDot(QWidget* parent) : QWidget(parent), pulse_(new QVariantAnimation(this))
{
    setFixedSize(7, 7);
    setAccessibleName(QStringLiteral("Offline"));
    // One cycle is the fade out and back in; each half eases in and out.
    pulse_->setDuration(2400);
    pulse_->setStartValue(0.0);
    pulse_->setEndValue(1.0);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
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
    return pulse_->state() == QAbstractAnimation::Running;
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
