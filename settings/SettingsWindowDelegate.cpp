#include "settings/SettingsWindowDelegate.h"

#include "dashboard/AccessoryCheck.h"
#include "menubar/MenuBarManager.h"
#include "monitor/SystemMonitor.h"

#include <QEvent>
#include <QWidget>

void SettingsWindowDelegate::watch(QWidget* window)
{
    window->installEventFilter(this);
}

bool SettingsWindowDelegate::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close && watched->isWidgetType())
        windowWillClose(static_cast<QWidget*>(watched));
    return false;
}

void SettingsWindowDelegate::windowWillClose(QWidget*)
{
    if (manager_)
        manager_->settingsWindowClosed();
    // Queued: by then the closing window is hidden, so it no longer counts.
    retractToAccessoryIfIdle();
}
