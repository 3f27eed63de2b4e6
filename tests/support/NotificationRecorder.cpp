/*
 * Plays a notification server on the session bus, so tests can see what was sent and answer as a
 * user would. start() opens the recorder's own connection, exports the object and takes the
 * service name; from then on notifications arriving over D-Bus are kept in order, and signals go
 * back to the sender's side.
 */
#include "support/NotificationRecorder.h"

#include <QDBusConnection>

namespace {
// Numbers the connection names, as in notification-recorder-1, because QtDBus would hand out the
// same connection again for a name in use.
int gRecorders = 0;
} // namespace

NotificationRecorder::NotificationRecorder(const QList<QString>& capabilities)
    : connectionName_(QStringLiteral("notification-recorder-%1").arg(++gRecorders)), capabilities_(capabilities)
{
}

NotificationRecorder::~NotificationRecorder()
{
    // Finds the connection by name; if start() never ran, it is not connected and nothing needs
    // unregistering.
    QDBusConnection bus(connectionName_);
    if (bus.isConnected()) {
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

bool NotificationRecorder::start()
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    if (!bus.isConnected())
        return false;
    // The object is exported before the name is taken, so whoever sees the name appear finds the
    // object there.
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals))
        return false;
    return bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

void NotificationRecorder::click(uint id, const QString& actionKey)
{
    Q_EMIT ActionInvoked(id, actionKey);
    Q_EMIT NotificationClosed(id, 2);
}

QList<QString> NotificationRecorder::GetCapabilities()
{
    ++capabilityQueries;
    return capabilities_;
}

uint NotificationRecorder::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                  const QString& summary, const QString& body, const QList<QString>& actions,
                                  const QMap<QString, QVariant>& hints, int expireTimeout)
{
    // The first id is 42, as the counter starts at 41. A replacing notification gets a new id too.
    const uint id = ++nextId_;
    received.append({id, appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout});
    return id;
}

void NotificationRecorder::CloseNotification(uint id)
{
    Q_EMIT NotificationClosed(id, 3);
}

QString NotificationRecorder::GetServerInformation(QString& vendor, QString& version, QString& specVersion)
{
    vendor = QStringLiteral("Brimlo tests");
    version = QStringLiteral("1");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("recorder");
}
