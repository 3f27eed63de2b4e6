#include "panel/DBusTestSupport.h"

#include "AppTestSupport.h"

#include "views/dashboard/MainWindowFrame.h"
#include "login/LoginLaunch.h"
#include "panel/sni/SniStatusItem.h"
#include "platform/system/SystemUptime.h"
#include "platform/files/SettingsStore.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace {

// A time namespace gives the real program a system that started a second ago; it
// needs the rights to make one (root, as the tests run).
bool canStartEarly(const QString& unshare)
{
    if (unshare.isEmpty())
        return false;
    QProcess probe;
    probe.start(unshare, {QStringLiteral("--time"), QStringLiteral("--monotonic=-1"), QStringLiteral("true")});
    return probe.waitForFinished(kWaitMs) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}

struct LaunchCase {
    const char* what;
    bool argument;        // started by our autostart entry
    bool sessionVariable; // started by a GNOME-family session
    bool early;           // less than 25 s after the system started
    bool opensDashboard;
    bool outputInAPipe = false; // the session's own output a pipe (`sway | tee log`)
};

} // namespace

// The real program, launched the ways a login and a person launch it: only an
// unmarked launch well after the system started opens the dashboard. A shown
// dashboard leaves its frame in the settings file.
TEST(LoginLaunchApp, OnlyAnUnmarkedLateLaunchOpensTheDashboard)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    const bool early = canStartEarly(unshare);
    TestWatcher watcher;
    ASSERT_TRUE(watcher.start());
    TestPanel panel;

    const LaunchCase cases[] = {
        {"unmarked, late", false, false, false, true},
        {"unmarked, early", false, false, true, false},
        {"marked, late", true, false, false, false},
        {"marked, early", true, false, true, false},
        {"autostarted by the session, late", false, true, false, false},
        {"marked, its output a pipe", true, false, false, false, true},
        {"autostarted by the session, its output a pipe", false, true, false, false, true},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.early && !early) {
            std::cout << "[  SKIPPED ] " << c.what << ": no time namespace here\n";
            continue;
        }
        QTemporaryDir home;
        QProcessEnvironment env = isolatedEnvironment(home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QString::fromLatin1(LoginLaunch::sessionVariable));
        if (c.sessionVariable)
            env.insert(QString::fromLatin1(LoginLaunch::sessionVariable), QStringLiteral("10d2e4a5c1b0f7e6a9"));

        QString program = brimloPath();
        QStringList args;
        if (c.early) {
            // One second after the system started, by the clock Brimlo reads.
            const qint64 offset = std::llround(systemUptimeSeconds()) - 1;
            program = unshare;
            args = {QStringLiteral("--time"), QStringLiteral("--monotonic=-%1").arg(offset), QStringLiteral("--"),
                    brimloPath()};
        }
        if (c.argument)
            args << LoginLaunch::argument;

        const qsizetype registered = watcher.registrations.size();
        QProcess brimlo;
        brimlo.setProcessEnvironment(env);
        brimlo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // As a display manager starts it; a pipe makes a launch by hand a text panel's,
        // never a login launch.
        if (!c.outputInAPipe)
            brimlo.setStandardOutputFile(QProcess::nullDevice());
        brimlo.start(program, args);
        ASSERT_TRUE(brimlo.waitForStarted(kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.registrations.size() > registered; }, kWaitMs));
        // Answered by Brimlo's event loop, which has taken the launch's open request
        // by now.
        const QString service = watcher.registrations.constLast();
        EXPECT_TRUE(panel.property(service, SniStatusItem::itemPath, QStringLiteral("org.kde.StatusNotifierItem"),
                                   QStringLiteral("Title"))
                        .isValid());

        const QString settingsFile = home.filePath(QStringLiteral(".config/brimlo/brimlo.conf"));
        if (c.opensDashboard) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return fileBytes(settingsFile).contains("BrimloMain"); }, kWaitMs));
        }
        if (c.sessionVariable) {
            // The server is not told it was autostarted.
            QList<qint64> servers;
            if (QFileInfo::exists(serverPath())
                && QTest::qWaitFor([&] { return !(servers = childrenNamed(brimlo.processId(), "macmon")).isEmpty(); },
                                   kWaitMs)) {
                const QByteArray environ = fileBytes(QStringLiteral("/proc/%1/environ").arg(servers.first()));
                EXPECT_FALSE(environ.isEmpty());
                EXPECT_FALSE(environ.contains(LoginLaunch::sessionVariable));
            }
        }

        brimlo.terminate();
        ASSERT_TRUE(brimlo.state() == QProcess::NotRunning || brimlo.waitForFinished(kWaitMs));
        EXPECT_EQ(brimlo.exitCode(), 0);
        SettingsStore stored(settingsFile);
        EXPECT_EQ(stored.text(MainWindowFrame::key).has_value(), c.opensDashboard);
    }
}
