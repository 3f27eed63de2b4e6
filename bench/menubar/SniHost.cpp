// A minimal panel for measuring: owns org.kde.StatusNotifierWatcher on the session
// bus, accepts items, and does what a panel does on each signal: on NewToolTip it
// reads the ToolTip property, on XAyatanaNewLabel it takes the label from the
// signal. The menu's layout it reads as XFCE's tray plugins do, when the item
// registers and on every LayoutUpdated, and it takes ItemsPropertiesUpdated in; it
// never opens the menu, so it never asks it to prepare itself. It prints how many of each it got
// when it ends (SIGTERM or SIGINT), so a measurement can tell what the item sends per
// update and what that costs a host.
//   sni_host

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

class Host : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)

public:
    QStringList items() const { return items_; }
    // Constant, since this process plays both the watcher and the host; an item may check it
    // before it shows itself.
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }

    int labels = 0;
    int toolTips = 0;
    int otherSignals = 0;
    int layoutReads = 0;
    int menuUpdates = 0;

public Q_SLOTS:
    Q_SCRIPTABLE void RegisterStatusNotifierItem(const QString& service)
    {
        const QString sender = message().service();
        const QString name = service.startsWith(QLatin1Char('/')) ? sender : service;
        if (items_.contains(name))
            return;
        items_ << name;
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.connect(name, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                    QStringLiteral("XAyatanaNewLabel"), this, SLOT(onLabel(QString, QString)));
        bus.connect(name, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                    QStringLiteral("NewToolTip"), this, SLOT(onToolTip()));
        for (const char* s : {"NewTitle", "NewIcon", "NewStatus"})
            bus.connect(name, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                        QLatin1String(s), this, SLOT(onOther()));
        const QString menu = QStringLiteral("com.canonical.dbusmenu");
        bus.connect(name, QStringLiteral("/MenuBar"), menu, QStringLiteral("LayoutUpdated"), this,
                    SLOT(readLayout()));
        bus.connect(name, QStringLiteral("/MenuBar"), menu, QStringLiteral("ItemsPropertiesUpdated"), this,
                    SLOT(onMenuUpdate()));
        current_ = name;
        readLayout();
    }
    Q_SCRIPTABLE void RegisterStatusNotifierHost(const QString&) {}

    void onLabel(const QString&, const QString&) { ++labels; }
    void onToolTip()
    {
        ++toolTips;
        QDBusMessage get = QDBusMessage::createMethodCall(current_, QStringLiteral("/StatusNotifierItem"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
        QDBusConnection::sessionBus().asyncCall(get);
    }
    void onOther() { ++otherSignals; }
    void onMenuUpdate() { ++menuUpdates; }
    void readLayout()
    {
        ++layoutReads;
        QDBusMessage get = QDBusMessage::createMethodCall(current_, QStringLiteral("/MenuBar"),
                                                          QStringLiteral("com.canonical.dbusmenu"),
                                                          QStringLiteral("GetLayout"));
        get << 0 << -1 << QStringList();
        QDBusConnection::sessionBus().asyncCall(get);
    }

private:
    QStringList items_;
    QString current_;
};

} // namespace

int main(int argc, char* argv[])
{
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGINT);
    ::sigprocmask(SIG_BLOCK, &mask, nullptr);
    QCoreApplication app(argc, argv);
    Host host;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &host,
                            QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties)
        || !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
        std::fprintf(stderr, "sni_host: cannot own the watcher name\n");
        return 1;
    }
    const int sigFd = ::signalfd(-1, &mask, SFD_CLOEXEC);
    QSocketNotifier stop(sigFd, QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::printf("sni_host: watching\n");
    std::fflush(stdout);
    app.exec();
    std::printf("sni_host: items %lld, XAyatanaNewLabel %d, NewToolTip %d (each followed by a ToolTip read), "
                "other %d, menu layout reads %d, ItemsPropertiesUpdated %d\n",
                static_cast<long long>(host.items().size()), host.labels, host.toolTips, host.otherSignals,
                host.layoutReads, host.menuUpdates);
    return 0;
}

#include "SniHost.moc"
