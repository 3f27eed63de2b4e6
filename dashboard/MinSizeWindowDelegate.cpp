/*
 * Holds a window to a minimum size and turns closing it into hiding. The constructor installs this
 * object as the window's event filter, so a close event reaches windowShouldClose() first and is
 * swallowed when that returns false.
 */
#include "dashboard/MinSizeWindowDelegate.h"

#include "dashboard/AccessoryCheck.h"

#include <QCloseEvent>
#include <QWidget>

MinSizeWindowDelegate::MinSizeWindowDelegate(QSize minSize, QWidget* window)
    : minSize_(minSize), window_(window)
{
    window_->setMinimumSize(minSize_);
    window_->installEventFilter(this);
}

QSize MinSizeWindowDelegate::windowWillResize(QSize proposed) const
{
    return proposed.expandedTo(minSize_);
}

void MinSizeWindowDelegate::setWayBack(std::function<bool()> wayBack, std::function<void()> quit)
{
    wayBack_ = std::move(wayBack);
    quit_ = std::move(quit);
}

bool MinSizeWindowDelegate::windowShouldClose()
{
    // Quitting needs both callbacks set and wayBack_ returning false; if either is unset, the
    // window is hidden.
    if (wayBack_ && quit_ && !wayBack_()) {
        quit_();
        return false;
    }
    window_->hide();
    retractToAccessoryIfIdle();
    return false;
}

bool MinSizeWindowDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Close) {
        if (!windowShouldClose()) {
            event->ignore();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
