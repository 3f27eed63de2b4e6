#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <ostream>

// Readable QString in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

// A StatusNotifierWatcher on a connection of its own, as a panel would run it.
class TestWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    TestWatcher();
    ~TestWatcher() override;

    // Takes the well-known name on a fresh connection; false if that failed.
    bool start();
    // Drops the name and the connection, as a panel does when it exits.
    void stop();
    bool isRunning() const { return !connectionName_.isEmpty(); }

    QStringList registeredItems() const { return items_; }
    bool hostRegistered() const { return hosted; }
    int protocolVersion() const { return 0; }
    // Every registration received, as the service argument, in order.
    QStringList registrations;
    // The bus name of whoever sent the last registration.
    QString lastSender;
    // Whether a panel shows the items (a watcher may run with no panel at all).
    bool hosted = true;
    // A panel came: hosted, and the watcher says so.
    void hostArrives();
    // Lets go of an item whose owner is still there, as a host that failed to set it up does.
    void drop(const QString& id);

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service);
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString& service);

Q_SIGNALS:
    Q_SCRIPTABLE void StatusNotifierItemRegistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierItemUnregistered(const QString& service);
    Q_SCRIPTABLE void StatusNotifierHostRegistered();

private:
    QString connectionName_;
    QStringList items_;
};

// The desktop's accessibility status (at-spi's bus launcher) on a connection of its
// own: what it says, and PropertiesChanged when that changes, as the launcher sends it.
class TestA11yStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ isEnabled)
    Q_PROPERTY(bool ScreenReaderEnabled READ screenReaderEnabled)

public:
    TestA11yStatus(bool enabled, bool screenReader);
    ~TestA11yStatus() override;
    bool start();
    void stop();

    bool isEnabled() const
    {
        ++reads_;
        return enabled_;
    }
    bool screenReaderEnabled() const { return screenReader_; }
    void set(bool enabled, bool screenReader);
    // How often IsEnabled was read, alone or with the other property.
    int reads() const { return reads_; }
    // A call to the object at `path` of `service` from this status's own connection,
    // answered: the bus hands over one sender's messages in order, so `service` has
    // had everything this status sent before, changes and answers alike.
    bool reachedOver(const QString& service, const QString& path, const QString& interface);

private:
    QString connectionName_;
    bool enabled_;
    bool screenReader_;
    mutable int reads_ = 0;
};

// A second client on the session bus acting as the panel. Every call is asynchronous
// and waited for by spinning the event loop, so this process keeps serving the item.
class TestPanel : public QObject {
    Q_OBJECT
public:
    TestPanel();
    ~TestPanel() override;

    QDBusConnection bus() const;
    QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                      const QString& method, const QVariantList& args = {});
    QVariant property(const QString& service, const QString& path, const QString& interface,
                      const QString& name);
    QString introspect(const QString& service, const QString& path);

    // Records every emission of the signal from the service's object.
    bool listen(const QString& service, const QString& path, const QString& interface, const QString& name);
    QList<QDBusMessage> signalsReceived;

public Q_SLOTS:
    void onSignal(const QDBusMessage& message);

private:
    QString connectionName_;
};

// Each member as introspected: "method GetProperty(i,s,>v)", "signal NewStatus(s)",
// "property Menu o"; a method's out arguments come last, marked ">".
QStringList introspectedMembers(const QString& xml, const QString& interface);
