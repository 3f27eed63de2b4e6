#include "panel/DBusTestSupport.h"

#include "AppTestSupport.h"

#include "panel/sni/DBusMenuTypes.h"
#include "panel/sni/SniStatusItem.h"
#include "support/TestPaths.h"

#include <QDBusArgument>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

// A session ending sends SIGTERM; Brimlo must still tear down in order (and so stop
// its server) rather than die on the spot.
TEST(EndToEnd, TerminationSignalQuitsInOrder)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    TestWatcher watcher;
    ASSERT_TRUE(watcher.start());
    QTemporaryDir home;
    QProcessEnvironment env = isolatedEnvironment(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess brimlo;
    brimlo.setProcessEnvironment(env);
    // As a desktop launcher starts it (the journal, or nothing): a pipe would make it a text panel's.
    brimlo.setStandardOutputFile(QProcess::nullDevice());
    brimlo.start(brimloPath(), {});
    ASSERT_TRUE(brimlo.waitForStarted(kWaitMs));
    // Registered means the event loop runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.registrations.isEmpty(); }, kWaitMs));
    // With the server in the application folder, it must not outlive the app.
    QList<qint64> servers;
    if (QFileInfo::exists(serverPath())) {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !(servers = childrenNamed(brimlo.processId(), "macmon")).isEmpty(); }, kWaitMs));
    }
    brimlo.terminate();
    // It may already be gone: the event loop ran while the call was answered.
    ASSERT_TRUE(brimlo.state() == QProcess::NotRunning || brimlo.waitForFinished(kWaitMs));
    EXPECT_EQ(brimlo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(brimlo.exitCode(), 0);
    for (qint64 server : servers)
        EXPECT_TRUE(QTest::qWaitFor([&] { return !isAlive(server); }, kWaitMs)) << "server " << server << " left running";
}

// The real app from the application folder with the real server beside it.
TEST(EndToEnd, LabelMenuAndQuitWithTheRealServer)
{
    if (!QFileInfo::exists(serverPath()))
        GTEST_SKIP() << "the metrics server is not in the application folder yet: " << serverPath().toStdString();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    TestWatcher watcher;
    ASSERT_TRUE(watcher.start());
    TestPanel panel;
    QTemporaryDir home;

    QProcess brimlo;
    QProcessEnvironment env = isolatedEnvironment(home);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    brimlo.setProcessEnvironment(env);
    brimlo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // As a desktop launcher starts it (the journal, or nothing): a pipe would make it a text panel's.
    brimlo.setStandardOutputFile(QProcess::nullDevice());
    brimlo.start(brimloPath(), {});
    ASSERT_TRUE(brimlo.waitForStarted(kWaitMs));
    struct Stop {
        QProcess& p;
        ~Stop()
        {
            if (p.state() != QProcess::NotRunning) {
                p.terminate();
                if (!p.waitForFinished(5000))
                    p.kill();
                p.waitForFinished();
            }
        }
    } stop{brimlo};

    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.registrations.isEmpty(); }, kWaitMs));
    const QString service = watcher.registrations.first();
    const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");

    // The host's label pads the number with figure spaces to the guide's three digits.
    const QRegularExpression cpuLabel(QStringLiteral("^CPU \u2007{0,2}\\d{1,3}%$"));
    QString label;
    const bool labelled = QTest::qWaitFor(
        [&] {
            label = panel.property(service, SniStatusItem::itemPath, itemInterface, QStringLiteral("XAyatanaLabel"))
                        .toString();
            return cpuLabel.match(label).hasMatch();
        },
        kWaitMs);
    ASSERT_TRUE(labelled) << "last label: " << label.toStdString();

    const qint64 pid = brimlo.processId();
    const QList<qint64> servers = childrenNamed(pid, "macmon");
    EXPECT_EQ(servers.size(), 1);

    const auto menuCall = [&](const QString& method, const QVariantList& args) {
        return panel.call(service, SniStatusItem::menuObjectPath, QStringLiteral("com.canonical.dbusmenu"), method,
                          args);
    };
    menuCall(QStringLiteral("AboutToShow"), {0});
    const QDBusMessage reply = menuCall(QStringLiteral("GetLayout"), {0, -1, QStringList()});
    const auto root = qdbus_cast<DBusMenuLayoutItem>(reply.arguments().value(1).value<QDBusArgument>());
    QStringList labels;
    for (const DBusMenuLayoutItem& c : root.children)
        labels << c.properties.value(QStringLiteral("label")).toString();
    ASSERT_GE(labels.size(), 10) << labels.join(u'|').toStdString();
    // What a machine cannot measure (this one has no GPU, sensors or power counters) is a dash.
    const QStringList patterns = {
        QStringLiteral("^CPU  \\d+\\.\\d%$"),
        QStringLiteral("^GPU  (\\d+\\.\\d|—)%$"),
        QStringLiteral("^CPU (-?\\d+|—)°  GPU (-?\\d+|—)°$"),
        QStringLiteral("^RAM  \\d+\\.\\d / \\d+ GB$"),
        QStringLiteral("^Power  (\\d+|—) W$"),
    };
    for (int i = 0; i < patterns.size(); ++i) {
        EXPECT_TRUE(QRegularExpression(patterns[i]).match(labels[i]).hasMatch()) << labels[i].toStdString();
        // Enabled, so that the desktop's menu navigation (and a screen reader) stops there.
        EXPECT_TRUE(root.children[i].properties.value(QStringLiteral("enabled"), true).toBool());
    }
    EXPECT_EQ(labels.constLast(), QStringLiteral("Quit Brimlo"));

    menuCall(QStringLiteral("Event"),
             {root.children.constLast().id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    // It may already be gone: the event loop ran while the call was answered.
    ASSERT_TRUE(brimlo.state() == QProcess::NotRunning || brimlo.waitForFinished(kWaitMs));
    EXPECT_EQ(brimlo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(brimlo.exitCode(), 0);
    for (qint64 server : servers)
        EXPECT_TRUE(QTest::qWaitFor([&] { return !isAlive(server); }, kWaitMs)) << "server " << server << " left running";
}
