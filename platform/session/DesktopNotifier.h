#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>

class QDBusMessage;

// One desktop notification.
struct DesktopNotification {
    QString summary;
    QString body;
    bool critical = false;
    // Shown as the notification's image; none leaves it to the named icon.
    QImage image;
    // A button, offered only where the server supports actions; empty for none.
    QString actionLabel;
};

// Sends notifications to the desktop's notification server
// (org.freedesktop.Notifications on the session bus) and reports a chosen action.
// Nothing blocks: each notification first asks the server what it can do, then
// sends itself with or without its action, its body escaped where the server reads
// markup. No server, no notification.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    static constexpr char serviceName[] = "org.freedesktop.Notifications";
    static constexpr char objectPath[] = "/org/freedesktop/Notifications";

    // `appName` and `iconName` go with every notification; `desktopEntry` names
    // the desktop entry (without ".desktop") the server may take them from.
    DesktopNotifier(const QString& appName, const QString& iconName, const QString& desktopEntry,
                    QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);
    ~DesktopNotifier() override;

    void notify(const DesktopNotification& notification);

Q_SIGNALS:
    // The user chose the action (or the notification itself) of one of ours.
    void actionInvoked();
    // The server took a notification, under this id.
    void shown(uint id);
    // The server could not be reached or refused the notification.
    void failed(const QString& error);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);

private:
    void send(const DesktopNotification& notification, const QStringList& capabilities);

    QString appName_;
    QString iconName_;
    QString desktopEntry_;
    QDBusConnection bus_;
    // Ours, the latest few: some servers report the close before the action.
    QList<uint> sent_;
};
