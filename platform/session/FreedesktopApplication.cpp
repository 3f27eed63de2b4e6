/*
 * Exports the scriptable slots on D-Bus and turns Activate and Open into the queued activated()
 * signal, while ActivateAction answers with an error.
 */
#include "platform/session/FreedesktopApplication.h"

#include <QDBusError>

FreedesktopApplication::FreedesktopApplication(QObject* parent) : QObject(parent) {}

bool FreedesktopApplication::registerOn(QDBusConnection connection, const QString& path)
{
    // Exporting only scriptable slots keeps the activated() signal off the bus.
    return connection.registerObject(path, this, QDBusConnection::ExportScriptableSlots);
}

QString FreedesktopApplication::objectPathFor(const QString& appId)
{
    QString path = u'/' + appId;
    path.replace(u'.', u'/');
    // D-Bus object paths allow no dash: "org.example.my-app" becomes "/org/example/my_app".
    path.replace(u'-', u'_');
    return path;
}

void FreedesktopApplication::Activate(const QMap<QString, QVariant>&)
{
    // Queued: the caller gets its answer before any window is built.
    QMetaObject::invokeMethod(this, &FreedesktopApplication::activated, Qt::QueuedConnection);
}

void FreedesktopApplication::Open(const QStringList&, const QMap<QString, QVariant>& platformData)
{
    Activate(platformData);
}

void FreedesktopApplication::ActivateAction(const QString& actionName, const QList<QVariant>&,
                                            const QMap<QString, QVariant>&)
{
    // A direct C++ call has no D-Bus message to reply to.
    if (calledFromDBus())
        sendErrorReply(QDBusError::NotSupported, QStringLiteral("Brimlo has no action \"%1\"").arg(actionName));
}
