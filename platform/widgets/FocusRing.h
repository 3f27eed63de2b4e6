#pragma once

#include <QColor>
#include <QPalette>

class QPainter;
class QRectF;

// The keyboard focus indicator the windows share: the palette's focus colour, moved
// away from the window colour until it stands out in light and dark palettes alike.
QColor focusRingColor(const QPalette& palette);

// A 2 px rounded ring just inside `rect`.
void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius, const QPalette& palette);
