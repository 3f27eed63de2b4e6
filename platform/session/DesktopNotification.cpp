/*
 * Builds one Notify call and queues it on the session bus, without reading the reply, so a refusal
 * by the server goes unnoticed here.
 */
#include "platform/session/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

void sendDesktopNotification(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QString service = QStringLiteral("org.freedesktop.Notifications");
    QDBusMessage notify = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/Notifications"),
                                                         service, QStringLiteral("Notify"));
    QVariantMap hints;
    // Lets the server tie the notification to the installed desktop entry of that id.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("com.brimlo.app"));
    // app name, replaces id, icon, summary, body, actions, hints, timeout (-1: the server's)
    notify << QStringLiteral("Brimlo") << 0U << QStringLiteral("com.brimlo.app") << summary << body << QStringList()
           << hints << -1;
    // The bus may start a notification server that is not running yet.
    notify.setAutoStartService(true);
    bus.send(notify);
}
