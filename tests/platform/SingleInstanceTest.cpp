#include "platform/session/FreedesktopApplication.h"
#include "platform/session/InstanceLock.h"
#include "platform/session/SingleInstance.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSysInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <future>
#include <memory>

namespace {

constexpr int kWaitMs = 20000;
constexpr int kAnswerMs = 400;

enum class Transport { Bus, Lock };

// A name of its own per test, so these never meet a real Brimlo on the shared bus.
QString testAppId()
{
    static int n = 0;
    return QStringLiteral("com.brimlo.test.p%1.n%2").arg(QCoreApplication::applicationPid()).arg(++n);
}

SingleInstance::Config configFor(Transport transport, const QString& appId, const QString& folder,
                                 const QString& connectionName)
{
    SingleInstance::Config config;
    config.appId = appId;
    config.runtimeFolder = folder;
    config.answerTimeoutMs = kAnswerMs;
    if (transport == Transport::Bus) {
        config.bus = connectionName.isEmpty()
                         ? QDBusConnection::sessionBus()
                         : QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
    } else {
        config.bus = QDBusConnection(QStringLiteral("brimlo-no-bus")); // never connected
    }
    return config;
}

// A second launch, in a thread of its own (with a connection of its own), so this
// thread stays free to answer it as the first instance.
std::future<SingleInstance::Claim> launchAnother(Transport transport, const QString& appId, const QString& folder)
{
    static int n = 0;
    const QString connection = QStringLiteral("claimant%1").arg(++n);
    auto promise = std::make_shared<std::promise<SingleInstance::Claim>>();
    std::future<SingleInstance::Claim> future = promise->get_future();
    QThread* thread = QThread::create([=] {
        SingleInstance::Claim claim;
        {
            SingleInstance other(configFor(transport, appId, folder, connection));
            claim = other.claim();
        }
        QDBusConnection::disconnectFromBus(connection);
        promise->set_value(claim);
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return future;
}

SingleInstance::Claim waitWhileServing(std::future<SingleInstance::Claim>& future)
{
    EXPECT_TRUE(QTest::qWaitFor([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                kWaitMs));
    return future.get();
}

} // namespace

class SingleInstanceTest : public ::testing::TestWithParam<Transport> {};

// The first claim wins; a second launch is handed over and the first hears of it; a
// first instance that does not answer stops the second; once the first lets go, the
// next launch becomes the instance.
TEST_P(SingleInstanceTest, OneInstanceAnswersTheNextLaunch)
{
    const Transport transport = GetParam();
    if (transport == Transport::Bus) {
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    }
    QTemporaryDir folder;
    const QString appId = testAppId();

    SingleInstance first(configFor(transport, appId, folder.path(), {}));
    ASSERT_EQ(first.claim(), SingleInstance::Claim::Primary);
    EXPECT_EQ(first.onBus(), transport == Transport::Bus);
    QSignalSpy requests(&first, &SingleInstance::activateRequested);

    auto second = launchAnother(transport, appId, folder.path());
    EXPECT_EQ(waitWhileServing(second), SingleInstance::Claim::HandedOver);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !requests.isEmpty(); }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(requests.size(), 1);

    // This thread is busy: the first instance cannot answer.
    auto stuck = launchAnother(transport, appId, folder.path());
    QThread::msleep(kAnswerMs * 3);
    ASSERT_EQ(stuck.wait_for(std::chrono::seconds(kWaitMs / 1000)), std::future_status::ready);
    EXPECT_EQ(stuck.get(), SingleInstance::Claim::NoAnswer);
    QTest::qWait(50); // the late request is answered now and must not break anything

    first.release();
    auto next = launchAnother(transport, appId, folder.path());
    EXPECT_EQ(waitWhileServing(next), SingleInstance::Claim::Primary);
}

INSTANTIATE_TEST_SUITE_P(Transports, SingleInstanceTest, ::testing::Values(Transport::Bus, Transport::Lock),
                         [](const auto& info) { return info.param == Transport::Bus ? "Bus" : "Lock"; });

// The desktop's side of the bus interface: the methods with their exact signatures,
// Open as an activation, and unknown actions refused.
TEST(FreedesktopApplication, ServesTheInterfaceAtThePathOfTheName)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected()) << "run under dbus-run-session";
    EXPECT_EQ(FreedesktopApplication::objectPathFor(QStringLiteral("com.brimlo.app")), QStringLiteral("/com/brimlo/app"));
    EXPECT_EQ(FreedesktopApplication::objectPathFor(QStringLiteral("org.example.my-app")),
              QStringLiteral("/org/example/my_app"));

    const QString appId = testAppId();
    SingleInstance instance(configFor(Transport::Bus, appId, {}, {}));
    ASSERT_EQ(instance.claim(), SingleInstance::Claim::Primary);
    QSignalSpy requests(&instance, &SingleInstance::activateRequested);

    // Asked from a connection of its own, as a desktop would.
    const QString peerName = QStringLiteral("desktop");
    QDBusConnection peer = QDBusConnection::connectToBus(QDBusConnection::SessionBus, peerName);
    const QString path = FreedesktopApplication::objectPathFor(appId);
    const auto call = [&](const QString& interface, const QString& method, const QVariantList& args) {
        QDBusMessage message = QDBusMessage::createMethodCall(appId, path, interface, method);
        message.setArguments(args);
        QDBusPendingCall pending = peer.asyncCall(message);
        EXPECT_TRUE(QTest::qWaitFor([&] { return pending.isFinished(); }, kWaitMs));
        return pending.reply();
    };
    const QDBusMessage xml =
        call(QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"), {});
    const QString introspection = xml.arguments().value(0).toString();
    EXPECT_TRUE(introspection.contains(QStringLiteral("<interface name=\"org.freedesktop.Application\">")));
    for (const char* signature : {R"(<method name="Activate">\s*<arg name="platformData" type="a\{sv\}" direction="in"/>)",
                                  R"(<method name="Open">\s*<arg name="uris" type="as" direction="in"/>\s*)"
                                  R"(<arg name="platformData" type="a\{sv\}" direction="in"/>)",
                                  R"(<method name="ActivateAction">\s*<arg name="actionName" type="s" direction="in"/>\s*)"
                                  R"(<arg name="parameter" type="av" direction="in"/>\s*)"
                                  R"(<arg name="platformData" type="a\{sv\}" direction="in"/>)"})
        EXPECT_TRUE(introspection.contains(QRegularExpression(QString::fromUtf8(signature)))) << signature;

    const QString iface = QLatin1String(FreedesktopApplication::interfaceName);
    const QVariant noData = QVariant::fromValue(QVariantMap{});
    EXPECT_EQ(call(iface, QStringLiteral("Activate"), {noData}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(call(iface, QStringLiteral("Open"), {QStringList{QStringLiteral("file:///tmp/x")}, noData}).type(),
              QDBusMessage::ReplyMessage);
    const QDBusMessage action =
        call(iface, QStringLiteral("ActivateAction"), {QStringLiteral("new-window"), QVariant::fromValue(QVariantList{}), noData});
    EXPECT_EQ(action.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(action.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests.size() == 2; }, kWaitMs));
    QTest::qWait(50);
    EXPECT_EQ(requests.size(), 2);

    instance.release();
    EXPECT_FALSE(bus.interface()->isServiceRegistered(appId).value());
    QDBusConnection::disconnectFromBus(peerName);
}

// A Brimlo that crashed leaves its lock and its socket behind; the next launch takes
// over both. Something that is not Brimlo speaking on the socket gets cut off.
TEST(InstanceLock, TakesOverWhatACrashedInstanceLeftBehind)
{
    QTemporaryDir folder;
    const QString appId = testAppId();
    InstanceLock lock(folder.path(), appId, kAnswerMs);
    // A lock file in QLockFile's form naming a process that is gone, and a dead socket.
    {
        QFile stale(lock.lockPath());
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("2147483646\nbrimlo\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        QFile socket(lock.socketPath());
        ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(lock.claim(), InstanceLock::Claim::Primary);
    EXPECT_TRUE(QFileInfo(lock.socketPath()).exists());
    EXPECT_EQ(QFile(lock.socketPath()).permissions() & (QFile::ReadOther | QFile::WriteOther), QFile::Permissions());

    QSignalSpy requests(&lock, &InstanceLock::activateRequested);
    for (const QByteArray& noise : {QByteArray("hello\n"), QByteArray(200, 'x')}) {
        QLocalSocket socket;
        socket.connectToServer(lock.socketPath());
        ASSERT_TRUE(socket.waitForConnected(kWaitMs));
        socket.write(noise);
        EXPECT_TRUE(QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, kWaitMs))
            << noise.left(10).data();
        EXPECT_TRUE(socket.readAll().isEmpty());
    }
    EXPECT_EQ(requests.size(), 0);
}
