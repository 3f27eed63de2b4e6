#include "panel/sni/SniStatusItem.h"
#include "panel/StatusItem.h"
#include "platform/terminal/TerminalSession.h"
#include "panel/terminal/TerminalStatusItem.h"
#include "panel/tray/TrayStatusItem.h"

#include <QDBusConnection>

// Without a display the terminal is the panel. With a session bus the
// StatusNotifierItem is used; it shows the tray icon itself for as long as no
// StatusNotifierWatcher runs, and moves to the watcher once one appears. Without a
// bus only the tray is left.
std::unique_ptr<StatusItem> StatusItem::create(QObject* parent)
{
    if (TerminalSession::isActive()) {
        auto item = std::make_unique<TerminalStatusItem>(0, 1, 2, parent);
        // The dashboard fills the terminal from the start: no status line to leave behind.
        item->setHandedOver(TerminalSession::isDashboardOnly());
        item->setLineFormat(TerminalSession::lineFormat());
        return item;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        return std::make_unique<SniStatusItem>(bus, parent);
    return std::make_unique<TrayStatusItem>(parent);
}
