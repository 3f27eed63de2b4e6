/*
 * Emits closed() when a watched widget receives a close event, and returns false so the event
 * still reaches the widget.
 */
#include "views/settings/SettingsWindowDelegate.h"

#include <QEvent>
#include <QWidget>

void SettingsWindowDelegate::watch(QWidget* window)
{
    window->installEventFilter(this);
}

bool SettingsWindowDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched->isWidgetType())
        Q_EMIT closed(static_cast<QWidget*>(watched));
    return false;
}
