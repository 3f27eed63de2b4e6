/*
 * Computes and applies the window's very first placement.
 */
#include "views/dashboard/MainWindowFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace MainWindowFrame {

QRect firstPlacement(const QRect& area)
{
    // One past the last column, where QRect::right() is one less: an area from 0, 1920 wide, puts
    // the window at 1920 - 820 - 10 = 1090.
    const int right = area.x() + area.width();
    return QRect(right - firstSize.width() - firstMargin, area.y() + firstMargin, firstSize.width(),
                 firstSize.height());
}

void placeFirstTime(QWidget* window)
{
    window->resize(firstSize);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        window->move(firstPlacement(screen->availableGeometry()).topLeft());
}

} // namespace MainWindowFrame
