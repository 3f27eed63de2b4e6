/*
 * Plays the other side of the session bus for the panel tests: a watcher that items register with,
 * an accessibility status object, and a client that calls and listens as a panel would. Each one
 * opens a private connection under a generated name and looks it up by that name whenever it needs
 * it, so its traffic crosses the bus even though everything runs in one process. Calls are sent
 * asynchronously and waited for in the event loop, because blocking would stop this process from
 * answering them. A separate parser turns introspection XML into short strings for comparison.
 */
#include "DBusTestSupport.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QTest>
#include <QXmlStreamReader>

namespace {

QString uniqueConnectionName(const char* prefix)
{
    // Qt hands back the existing connection when a name is reused, so the number must not repeat
    // within the process. The counter is shared by the prefixes: "test-watcher-1" may be followed
    // by "test-panel-2".
    static int n = 0;
    return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++n);
}

constexpr int kCallTimeoutMs = 20000;

} // namespace

TestWatcher::TestWatcher() = default;

TestWatcher::~TestWatcher()
{
    stop();
}

bool TestWatcher::start()
{
    // Stored before connecting, so that stop() also cleans up after a start that failed halfway.
    connectionName_ = uniqueConnectionName("test-watcher");
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    if (!bus.isConnected())
        return false;
    // The object goes up before the well-known name is taken, so a client that reacts to the name
    // appearing finds it there.
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                            QDBusConnection::ExportScriptableContents | QDBusConnection::ExportAllProperties))
        return false;
    return bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

void TestWatcher::stop()
{
    // An empty name means not running, which makes a second stop(), or the destructor after an
    // explicit one, do nothing.
    if (connectionName_.isEmpty())
        return;
    // This handle keeps the connection alive past disconnectFromBus, which merely forgets the
    // name; the link closes once the handle goes out of scope.
    QDBusConnection bus(connectionName_);
    bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    QDBusConnection::disconnectFromBus(connectionName_);
    connectionName_.clear();
    // Current items go, but `registrations` and `lastSender` survive, so a test can still read
    // them after a restart.
    items_.clear();
}

void TestWatcher::hostArrives()
{
    // Set before the signal, so a listener that reads the property back in response already sees
    // true.
    hosted = true;
    Q_EMIT StatusNotifierHostRegistered();
}

void TestWatcher::drop(const QString& id)
{
    items_.removeAll(id);
    Q_EMIT StatusNotifierItemUnregistered(id);
}

void TestWatcher::RegisterStatusNotifierItem(const QString& service)
{
    registrations << service;
    // message() is valid only while a call from the bus is being handled, so this slot cannot be
    // called directly from C++.
    lastSender = message().service();
    // An item that registers twice is listed once, yet both calls are recorded in `registrations`
    // and both are announced.
    if (!items_.contains(service))
        items_ << service;
    Q_EMIT StatusNotifierItemRegistered(service);
}

void TestWatcher::RegisterStatusNotifierHost(const QString&) {}

TestA11yStatus::TestA11yStatus(bool enabled, bool screenReader)
    : enabled_(enabled), screenReader_(screenReader)
{
}

TestA11yStatus::~TestA11yStatus()
{
    stop();
}

bool TestA11yStatus::start()
{
    connectionName_ = uniqueConnectionName("test-a11y");
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
    // The chain stops at the first step that fails; whatever was set up by then stays until
    // stop().
    return bus.isConnected() &&
           bus.registerObject(QStringLiteral("/org/a11y/bus"), this, QDBusConnection::ExportAllProperties) &&
           bus.registerService(QStringLiteral("org.a11y.Bus"));
}

void TestA11yStatus::stop()
{
    if (connectionName_.isEmpty())
        return;
    QDBusConnection bus(connectionName_);
    bus.unregisterService(QStringLiteral("org.a11y.Bus"));
    bus.unregisterObject(QStringLiteral("/org/a11y/bus"));
    QDBusConnection::disconnectFromBus(connectionName_);
    connectionName_.clear();
}

void TestA11yStatus::set(bool enabled, bool screenReader)
{
    // Holds just the values that differ: going from (true, false) to (true, true) sends
    // ScreenReaderEnabled alone.
    QVariantMap changed;
    if (enabled != enabled_)
        changed.insert(QStringLiteral("IsEnabled"), enabled);
    if (screenReader != screenReader_)
        changed.insert(QStringLiteral("ScreenReaderEnabled"), screenReader);
    // Updated before the signal leaves, so a client that answers it by reading the properties gets
    // the new values.
    enabled_ = enabled;
    screenReader_ = screenReader;
    // Qt does not send PropertiesChanged for exported properties by itself, so the signal is built
    // by hand. The empty list at its end names invalidated properties, of which there are none
    // because the new values travel along.
    QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/a11y/bus"),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    signal << QStringLiteral("org.a11y.Status") << changed << QStringList();
    QDBusConnection(connectionName_).send(signal);
}

bool TestA11yStatus::reachedOver(const QString& service, const QString& path, const QString& interface)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                       QStringLiteral("GetAll"));
    call << interface;
    QDBusPendingCall pending = QDBusConnection(connectionName_).asyncCall(call, kCallTimeoutMs);
    // An error reply counts as not reached, just like no reply in time.
    return QTest::qWaitFor([&] { return pending.isFinished(); }, kCallTimeoutMs) && !pending.isError();
}

TestPanel::TestPanel()
    : connectionName_(uniqueConnectionName("test-panel"))
{
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_);
}

TestPanel::~TestPanel()
{
    QDBusConnection::disconnectFromBus(connectionName_);
}

QDBusConnection TestPanel::bus() const
{
    return QDBusConnection(connectionName_);
}

QDBusMessage TestPanel::call(const QString& service, const QString& path, const QString& interface,
                             const QString& method, const QVariantList& args)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(service, path, interface, method);
    msg.setArguments(args);
    QDBusPendingCall pending = bus().asyncCall(msg, kCallTimeoutMs);
    // The wait is one second longer than the call's own timeout, so a silent service normally
    // shows up as the bus error at 20 s, and the local error covers a reply that has not even
    // finished by 21 s.
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kCallTimeoutMs + 1000))
        return QDBusMessage::createError(QStringLiteral("org.brimlo.Test.Timeout"), method);
    // Qt's D-Bus thread marks the reply in as it reads it, but hands each signal read
    // before it to this thread as an event: delivered now, a round trip takes in every
    // signal sent before its answer.
    QCoreApplication::sendPostedEvents();
    return pending.reply();
}

QVariant TestPanel::property(const QString& service, const QString& path, const QString& interface,
                             const QString& name)
{
    const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {interface, name});
    // An error and an empty reply both become an invalid QVariant, so a caller cannot tell them
    // apart here.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its result in a D-Bus variant, which has to be unwrapped to reach the plain value.
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QString TestPanel::introspect(const QString& service, const QString& path)
{
    const QDBusMessage reply = call(service, path, QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                    QStringLiteral("Introspect"));
    return reply.arguments().value(0).toString();
}

bool TestPanel::listen(const QString& service, const QString& path, const QString& interface,
                       const QString& name)
{
    // The slot takes the whole message, so one slot serves signals of any signature. Signals
    // arrive through the event loop, so a test has to spin it before looking at them.
    return bus().connect(service, path, interface, name, this, SLOT(onSignal(QDBusMessage)));
}

void TestPanel::onSignal(const QDBusMessage& message)
{
    signalsReceived << message;
}

QStringList introspectedMembers(const QString& xml, const QString& interface)
{
    QStringList out;
    QXmlStreamReader r(xml);
    bool inInterface = false;
    QString kind, name;
    QStringList ins, outs;
    // The loop also ends at malformed XML, in which case the members read up to that point are
    // returned.
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            const auto tag = r.name();
            if (tag == QLatin1String("interface")) {
                inInterface = r.attributes().value(QLatin1String("name")) == interface;
            } else if (inInterface && (tag == QLatin1String("method") || tag == QLatin1String("signal"))) {
                kind = tag.toString();
                name = r.attributes().value(QLatin1String("name")).toString();
                ins.clear();
                outs.clear();
            } else if (inInterface && tag == QLatin1String("arg") && !kind.isEmpty()) {
                const auto dir = r.attributes().value(QLatin1String("direction"));
                // A method's out arguments are marked '>'; a signal's are all "out".
                const QString type = r.attributes().value(QLatin1String("type")).toString();
                // A method argument without a direction counts as an input, which is the default
                // in introspection data.
                if (kind == QLatin1String("method") && dir == QLatin1String("out"))
                    outs << QLatin1Char('>') + type;
                else
                    ins << type;
            } else if (inInterface && tag == QLatin1String("property")) {
                out << QStringLiteral("property %1 %2")
                           .arg(r.attributes().value(QLatin1String("name")).toString(),
                                r.attributes().value(QLatin1String("type")).toString());
            }
        } else if (r.isEndElement()) {
            const auto tag = r.name();
            if (inInterface && (tag == QLatin1String("method") || tag == QLatin1String("signal"))) {
                // Written at the closing tag, once the arguments are known. Inputs come first
                // whatever their order in the XML: an out "s" followed by an in "i" gives
                // "(i,>s)".
                out << QStringLiteral("%1 %2(%3)").arg(kind, name, (ins + outs).join(QLatin1Char(',')));
                // An empty kind means no member is open, so a stray argument outside one is
                // ignored.
                kind.clear();
            } else if (tag == QLatin1String("interface")) {
                inInterface = false;
            }
        }
    }
    return out;
}
