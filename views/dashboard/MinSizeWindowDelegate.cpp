/*
 * Holds a window to a minimum size that fits its screen and turns close requests into hiding. An
 * event filter on the window sends each Close event to windowShouldClose.
 */
#include "views/dashboard/MinSizeWindowDelegate.h"

#include "platform/widgets/FrameAutosave.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

MinSizeWindowDelegate::MinSizeWindowDelegate(QSize minSize, QWidget* window) : window_(window)
{
    // Never larger than the screen (a small one, a large scale), so that the whole title
    // bar, close button included, can be on it.
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // Each dimension is bounded on its own: on an area of 800 by 600, a minimum of 820 by 570
    // becomes 800 wide and at most 600 less the reachable edge high.
    if (screen)
        minSize = minSize.boundedTo(screen->availableGeometry().size() - QSize(0, FrameAutosave::reachableEdge));
    minSize_ = minSize;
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
    // With either callback unset the window is simply hidden. Both paths return false, so the
    // filter always swallows the Close event.
    if (wayBack_ && quit_ && !wayBack_()) {
        quit_();
        return false;
    }
    window_->hide();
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
