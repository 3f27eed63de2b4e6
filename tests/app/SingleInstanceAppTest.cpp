#include "panel/DBusTestSupport.h"

#include "AppTestSupport.h"

#include "app/AppLaunch.h"
#include "app/WindowCoordinator.h"
#include "app/LaunchGate.h"
#include "panel/PanelManager.h"
#include "engine/SystemMonitor.h"
#include "platform/session/SingleInstance.h"
#include "support/TestPaths.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QJsonParseError>
#include <QJsonObject>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

namespace {

const QString appId = QStringLiteral("com.brimlo.app");

bool haveServer() { return QFileInfo::exists(serverPath()); }

// Servers from this build's application folder on the app's own port: only the
// Brimlos these tests start run them.
QList<qint64> appServers()
{
    return processesNamed("macmon", (bundleDir() + QStringLiteral("/Contents/MacOS/macmon serve --port 19191")).toUtf8());
}

enum class Session {
    Desktop,  // a session bus, widgets offscreen
    Terminal, // no bus, no display: over SSH
};

struct Launcher {
    QTemporaryDir home;
    QProcessEnvironment env;
    // Standard output goes to a file, as from a desktop launcher or a shell's redirect:
    // a pipe would make each launch a text panel's Brimlo of its own.
    QString output = home.filePath(QStringLiteral("stdout"));

    explicit Launcher(Session session) : env(isolatedEnvironment(home))
    {
        const QString runtime = home.filePath(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        if (session == Session::Desktop) {
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        } else {
            for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
                env.remove(QString::fromLatin1(name));
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
        }
    }

    std::unique_ptr<QProcess> start() const
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env);
        p->setStandardOutputFile(output);
        p->start(brimloPath(), {});
        p->waitForStarted(kWaitMs);
        return p;
    }

    // A launch that is expected to end by itself; how long it took.
    qint64 run(QProcess& p) const
    {
        QElapsedTimer clock;
        clock.start();
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(output + QStringLiteral(".later"));
        p.start(brimloPath(), {});
        p.waitForFinished(kWaitMs);
        return clock.elapsed();
    }
};

void stop(QProcess& p)
{
    if (p.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(p.processId()), SIGCONT);
    p.terminate();
    if (!p.waitForFinished(kWaitMs))
        p.kill();
    p.waitForFinished();
}

// The first Brimlo is up: it has its server (when there is one to start) and owns the
// name or the lock.
bool upAndOwning(QProcess& first, Session session, const Launcher& launcher)
{
    return QTest::qWaitFor(
        [&] {
            if (childrenNamed(first.processId(), "macmon").isEmpty())
                return false;
            if (session == Session::Desktop) {
                const auto pid = QDBusConnection::sessionBus().interface()->servicePid(appId);
                return pid.isValid() && qint64(pid.value()) == first.processId();
            }
            return QFileInfo::exists(launcher.env.value(QStringLiteral("XDG_RUNTIME_DIR")) +
                                     QStringLiteral("/com.brimlo.app.socket"));
        },
        kWaitMs);
}

} // namespace

class SingleInstanceApp : public ::testing::TestWithParam<Session> {};

// Launching the real Brimlo twice: the second hands over and leaves at once, so only
// one server and one panel item exist; a first Brimlo that hangs makes the second
// say so and fail; once the first quits, the next launch is the new first.
TEST_P(SingleInstanceApp, SecondLaunchHandsOverToTheFirst)
{
    const Session session = GetParam();
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    ASSERT_TRUE(haveServer()) << "the metrics server belongs in the application folder";
    TestWatcher watcher;
    ASSERT_TRUE(watcher.start());
    Launcher launcher(session);

    std::unique_ptr<QProcess> first = launcher.start();
    struct Stop {
        QProcess& p;
        ~Stop() { stop(p); }
    } stopFirst{*first};
    ASSERT_TRUE(upAndOwning(*first, session, launcher));

    QProcess second;
    const qint64 secondMs = launcher.run(second);
    ASSERT_EQ(second.state(), QProcess::NotRunning);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // Well inside the time a silent first Brimlo would be given.
    EXPECT_LT(secondMs, 3000);
    std::cout << "[          ] second launch ended after " << secondMs << " ms\n";
    const QByteArray said = second.readAllStandardError();
    EXPECT_EQ(said, session == Session::Terminal ? "Brimlo is already running.\n" : "");
    QFile secondOutput(launcher.output + QStringLiteral(".later"));
    ASSERT_TRUE(secondOutput.open(QIODevice::ReadOnly));
    EXPECT_EQ(secondOutput.readAll(), "") << "no label line from the second";
    EXPECT_EQ(appServers().size(), 1);
    if (session == Session::Desktop) {
        QTest::qWait(300);
        EXPECT_EQ(watcher.registrations.size(), 1) << "one panel item";
    }
    EXPECT_TRUE(first->state() == QProcess::Running);

    // A first Brimlo that cannot answer.
    ASSERT_EQ(::kill(pid_t(first->processId()), SIGSTOP), 0);
    QProcess third;
    launcher.run(third);
    ::kill(pid_t(first->processId()), SIGCONT);
    ASSERT_EQ(third.state(), QProcess::NotRunning);
    EXPECT_NE(third.exitCode(), 0);
    const QByteArray complaint = third.readAllStandardError();
    EXPECT_TRUE(complaint.startsWith("Brimlo is already running but did not answer")) << complaint.data();
    EXPECT_EQ(complaint.count('\n'), 1) << complaint.data();
    EXPECT_EQ(appServers().size(), 1);

    // The first quits; the next launch takes its place.
    stop(*first);
    ASSERT_TRUE(QTest::qWaitFor([] { return appServers().isEmpty(); }, kWaitMs));
    std::unique_ptr<QProcess> next = launcher.start();
    Stop stopNext{*next};
    EXPECT_TRUE(upAndOwning(*next, session, launcher));
    EXPECT_EQ(next->state(), QProcess::Running);
    stop(*next);
    EXPECT_TRUE(QTest::qWaitFor([] { return appServers().isEmpty(); }, kWaitMs)) << "a server outlived its Brimlo";
}

INSTANTIATE_TEST_SUITE_P(Sessions, SingleInstanceApp, ::testing::Values(Session::Desktop, Session::Terminal),
                         [](const auto& info) { return info.param == Session::Desktop ? "Desktop" : "Terminal"; });

// This process is the first Brimlo; the real program launched a second time brings up
// its dashboard, or with a window already visible, leaves the dashboard alone.
TEST(SecondLaunch, OpensTheDashboardOfTheFirst)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    SingleInstance instance(SingleInstance::Config{});
    ASSERT_FALSE(passLaunchGate(instance, false).has_value()) << "another Brimlo owns the name";
    QTemporaryDir dir;
    // Started at login, so its own launch opened nothing.
    AppLaunch::Options options;
    options.systemUptime = [] { return 12.0; };
    options.loginLaunch = true;
    AppLaunch delegate(testCore(dir), options);
    QObject::connect(&instance, &SingleInstance::activateRequested, &delegate, &AppLaunch::reactivate);
    delegate.prepareLaunch();
    delegate.finishLaunch();
    QSignalSpy opened(&delegate.core().windows(), &WindowCoordinator::dashboardRequested);

    Launcher launcher(Session::Desktop);
    const auto launchAgain = [&] {
        QProcess second;
        second.setProcessEnvironment(launcher.env);
        second.setStandardOutputFile(launcher.output);
        second.start(brimloPath(), {});
        // This thread answers the second launch, so it must keep serving while it waits.
        EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, kWaitMs));
        EXPECT_EQ(second.exitCode(), 0);
        QTest::qWait(100);
    };
    launchAgain();
    EXPECT_EQ(opened.size(), 1);

    QWidget window;
    window.show();
    launchAgain();
    EXPECT_EQ(opened.size(), 1) << "a visible window comes forward instead";
    instance.release();
}

// Output a pipe, as i3bar, swaybar, waybar and polybar give it, in a session with a
// display Qt opens windows on and a Brimlo already running (this process): the launch
// is a text panel's Brimlo of its own. It prints label lines (JSON objects with
// --json), hands nothing over, and shows no item in the panel nor any window.
TEST(TextPanelLaunch, PrintsItsOwnLabelBesideARunningBrimlo)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    ASSERT_TRUE(haveServer()) << "the metrics server belongs in the application folder";
    TestWatcher watcher;
    ASSERT_TRUE(watcher.start());
    SingleInstance instance(SingleInstance::Config{});
    ASSERT_FALSE(passLaunchGate(instance, false).has_value()) << "another Brimlo owns the name";
    QSignalSpy activated(&instance, &SingleInstance::activateRequested);

    Launcher launcher(Session::Desktop);
    launcher.env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":71"));
    const QRegularExpression label(QStringLiteral("^(Brimlo|CPU (\\d+|\u2014)%.*)$"));
    const struct {
        const char* name;
        QStringList arguments;
        bool json;
    } cases[] = {
        {"plain lines", {}, false},
        {"waybar's JSON", {QStringLiteral("--json")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess panel;
        panel.setProcessEnvironment(launcher.env);
        panel.start(brimloPath(), c.arguments);
        struct Stop {
            QProcess& p;
            ~Stop() { stop(p); }
        } stopPanel{panel};
        QStringList texts;
        QStringList tooltips;
        const bool figures = QTest::qWaitFor(
            [&] {
                while (panel.canReadLine()) {
                    const QByteArray line = panel.readLine();
                    EXPECT_TRUE(line.endsWith('\n'));
                    if (!c.json) {
                        texts << QString::fromUtf8(line.chopped(1));
                        continue;
                    }
                    QJsonParseError error{};
                    const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
                    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
                    EXPECT_TRUE(object.value(QStringLiteral("text")).isString()) << line.constData();
                    EXPECT_TRUE(object.value(QStringLiteral("tooltip")).isString()) << line.constData();
                    EXPECT_FALSE(object.contains(QStringLiteral("class"))) << "no alert fired";
                    texts << object.value(QStringLiteral("text")).toString();
                    tooltips << object.value(QStringLiteral("tooltip")).toString();
                }
                return !texts.isEmpty() && texts.constLast().startsWith(QStringLiteral("CPU"));
            },
            kWaitMs);
        ASSERT_TRUE(figures) << texts.join(QLatin1Char('|')).toStdString() << panel.readAllStandardError().constData();
        for (const QString& text : texts)
            EXPECT_TRUE(label.match(text).hasMatch()) << text.toStdString();
        if (c.json) {
            // The quick-stats menu's figures, one a line, as waybar shows them on hover.
            EXPECT_TRUE(tooltips.constLast().startsWith(QStringLiteral("CPU "))) << tooltips.constLast().toStdString();
            EXPECT_TRUE(tooltips.constLast().contains(QStringLiteral("\nRAM "))) << tooltips.constLast().toStdString();
        }
        EXPECT_EQ(panel.state(), QProcess::Running);
        EXPECT_EQ(activated.size(), 0) << "handed over to the running Brimlo, which opens its dashboard";
        EXPECT_TRUE(watcher.registrations.isEmpty()) << "a panel item of its own";
        stop(panel);
        EXPECT_EQ(panel.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(panel.exitCode(), 0);
        ASSERT_TRUE(QTest::qWaitFor([] { return appServers().isEmpty(); }, kWaitMs));
    }
    instance.release();
}
