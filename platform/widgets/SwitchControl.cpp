/*
 * Paints a fixed-size switch over QAbstractButton, which supplies the toggling and the signals;
 * the checked state picks the track colour and the side the knob sits on.
 */
#include "platform/widgets/SwitchControl.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kWidth = 38;
constexpr int kHeight = 22;
constexpr int kInset = 2;
} // namespace

SwitchControl::SwitchControl(QWidget* parent) : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchControl::sizeHint() const
{
    return {kWidth, kHeight};
}

bool SwitchControl::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

void SwitchControl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Centres the track when the widget is given more room than sizeHint() asks for.
    const QRectF track = QRectF(0, 0, kWidth, kHeight).translated((width() - kWidth) / 2.0, (height() - kHeight) / 2.0);
    QColor fill = isChecked() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Mid);
    if (!isEnabled())
        fill.setAlphaF(0.4f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, kHeight / 2.0, kHeight / 2.0);

    const qreal knob = kHeight - 2 * kInset;
    // The knob is 22 - 2 * 2 = 18 across. In a widget of 38 by 22 it starts at x = 2 when off and
    // at 38 - 2 - 18 = 18 when on.
    const qreal x = isChecked() ? track.right() - kInset - knob : track.left() + kInset;
    p.setBrush(QColor(255, 255, 255));
    p.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    p.drawEllipse(QRectF(x, track.top() + kInset, knob, knob));
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
        p.drawRoundedRect(track.adjusted(-1, -1, 1, 1), kHeight / 2.0 + 1, kHeight / 2.0 + 1);
    }
}
