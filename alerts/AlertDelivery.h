#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>

class AlertCenter;
class AlertPreferences;
class DesktopNotifier;
class TerminalStatusItem;
struct AlertMessage;

// Tells the user of each alert where they will see it: on the desktop as a
// notification (with "Open Brimlo" where the server offers actions), or, when the
// terminal is the panel, as a line above the status line (standard error in a pipe).
class AlertDelivery : public QObject {
    Q_OBJECT

public:
    // A terminal item: alerts go there and no desktop is asked. None: the desktop's
    // notification server on the bus.
    AlertDelivery(AlertCenter* center, AlertPreferences* preferences, TerminalStatusItem* terminal,
                  const QDBusConnection& bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // None in a terminal.
    DesktopNotifier* notifier() const { return notifier_; }

    void deliver(const AlertMessage& message);

Q_SIGNALS:
    // The user chose "Open Brimlo" on a notification.
    void openRequested();

private:
    QPointer<AlertPreferences> preferences_;
    QPointer<TerminalStatusItem> terminal_;
    DesktopNotifier* notifier_ = nullptr;
};
