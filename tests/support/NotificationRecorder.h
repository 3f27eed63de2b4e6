#pragma once

#include <QDBusContext>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QVariant>

// A notification server of our own on a connection of its own: it takes the name
// org.freedesktop.Notifications on the test's session bus and records every call.
class NotificationRecorder : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Notification {
        uint id = 0;
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QList<QString> actions;
        QMap<QString, QVariant> hints;
        int expireTimeout = 0;
    };

    explicit NotificationRecorder(const QList<QString>& capabilities);
    ~NotificationRecorder() override;

    // Takes the name; false if that failed.
    bool start();

    // The user clicks: the action, then the close, as servers report them.
    void click(uint id, const QString& actionKey);

    QList<Notification> received;
    int capabilityQueries = 0;

    // Container types spelled out: QtDBus drops slots whose parameters use the typedefs.
public Q_SLOTS:
    Q_SCRIPTABLE QList<QString> GetCapabilities();
    Q_SCRIPTABLE uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                             const QString& body, const QList<QString>& actions,
                             const QMap<QString, QVariant>& hints, int expireTimeout);
    Q_SCRIPTABLE void CloseNotification(uint id);
    Q_SCRIPTABLE QString GetServerInformation(QString& vendor, QString& version, QString& specVersion);

Q_SIGNALS:
    Q_SCRIPTABLE void NotificationClosed(uint id, uint reason);
    Q_SCRIPTABLE void ActionInvoked(uint id, const QString& actionKey);

private:
    QString connectionName_;
    QList<QString> capabilities_;
    uint nextId_ = 41;
};
