#include "panel/DBusTestSupport.h"

#include "AppTestSupport.h"

#include "support/TestFiles.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The password database with the current user's home moved to `home`.
QByteArray passwdWithHome(const QString& home)
{
    const QByteArray uid = QByteArray::number(getuid());
    QByteArray out;
    for (const QByteArray& line : fileBytes(QStringLiteral("/etc/passwd")).split('\n')) {
        QList<QByteArray> fields = line.split(':');
        if (fields.size() == 7 && fields[2] == uid)
            fields[5] = QFile::encodeName(home);
        if (!line.isEmpty())
            out += fields.join(':') + '\n';
    }
    return out;
}

} // namespace

// The real program started without HOME finds its home in the password database, for
// its settings as for its autostart entry; Qt alone would have written to
// "/.config/brimlo". Run in a mount namespace whose /etc/passwd gives the user a
// temporary home, so the real one is never touched.
TEST(NoHomeApp, SettingsGoToThePasswordDatabasesHome)
{
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    QProcess probe;
    probe.start(unshare, {QStringLiteral("--mount"), QStringLiteral("true")});
    if (unshare.isEmpty() || !probe.waitForFinished(kWaitMs) || probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace here (needs root)";

    TestWatcher watcher;
    ASSERT_TRUE(watcher.start());
    QTemporaryDir home;
    const QString passwd = home.filePath(QStringLiteral("passwd"));
    {
        QFile f(passwd);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(passwdWithHome(home.path()));
    }
    QProcessEnvironment env = isolatedEnvironment(home);
    env.remove(QStringLiteral("HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess brimlo;
    brimlo.setProcessEnvironment(env);
    brimlo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // As a desktop launcher starts it (the journal, or nothing): a pipe would make it a text panel's.
    brimlo.setStandardOutputFile(QProcess::nullDevice());
    brimlo.start(unshare, {QStringLiteral("--mount"), QStringLiteral("--"), QStringLiteral("/bin/sh"),
                           QStringLiteral("-c"), QStringLiteral("mount --bind \"$1\" /etc/passwd && exec \"$2\""),
                           QStringLiteral("sh"), passwd, brimloPath()});
    ASSERT_TRUE(brimlo.waitForStarted(kWaitMs));
    // A launch by hand opens the dashboard, whose frame is stored at once.
    const QString settings = home.filePath(QStringLiteral(".config/brimlo/brimlo.conf"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fileBytes(settings).contains("BrimloMain"); }, kWaitMs))
        << settings.toStdString();
    brimlo.terminate();
    ASSERT_TRUE(brimlo.state() == QProcess::NotRunning || brimlo.waitForFinished(kWaitMs));
    EXPECT_EQ(brimlo.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/.config/brimlo/brimlo.conf")));
}
