/*
 * Checks the macOS launch agent's file and its launchctl calls, then how LoginItemManager picks
 * and drives a login mechanism. No real launchctl is needed: the helper takes the home folder and
 * the launchctl path as arguments, so the tests pass a temporary folder and a script that logs its
 * arguments. Those calls are awaited through the log, because the script may still be running when
 * install() or uninstall() returns. The last test works on the config folder named by the
 * environment instead, so it has to start and end without an entry there.
 */
#include "login/LaunchAgentHelper.h"
#include "support/TestFiles.h"
#include "login/LoginItemManager.h"
#include "login/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace {

// A launchctl that writes down each call, one line per call.
class RecordingLaunchctl {
public:
    RecordingLaunchctl()
    {
        QFile script(path());
        script.open(QIODevice::WriteOnly);
        // "$*" joins the arguments with spaces, so a call such as "load <plist>" becomes one line;
        // >> keeps the earlier calls.
        script.write("#!/bin/sh\necho \"$*\" >> '" + log().toUtf8() + "'\n");
        // Closed before anyone runs it: the text must be flushed, and Linux refuses to execute a
        // file still open for writing.
        script.close();
        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path() const { return dir_.filePath(QStringLiteral("launchctl")); }
    QString log() const { return dir_.filePath(QStringLiteral("calls")); }
    QStringList calls() const
    {
        // The log ends in a newline, which would otherwise add an empty last entry and make the
        // count one too high.
        return QString::fromUtf8(fileBytes(log())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    bool waitForCalls(int n) const
    {
        // Returns true at n calls or more and false after 10 s, so a surplus call shows only where
        // a test compares the whole list.
        return QTest::qWaitFor([&] { return calls().size() >= n; }, 10000);
    }

private:
    // Holds both script and log and deletes them on destruction, so the object has to outlive the
    // calls a test waits for.
    QTemporaryDir dir_;
};

} // namespace

TEST(LaunchAgent, FileTextByteForByte)
{
    // The expected text ends right after the closing plist tag, with no final newline.
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n"
        "<dict>\n"
        "  <key>Label</key>\n"
        "  <string>com.example.brimlo</string>\n"
        "  <key>ProgramArguments</key>\n"
        "  <array>\n"
        "    <string>/usr/bin/open</string>\n"
        "    <string>-a</string>\n"
        "    <string>/Applications/Brimlo.app</string>\n"
        "  </array>\n"
        "  <key>RunAtLoad</key>\n"
        "  <true/>\n"
        "</dict>\n"
        "</plist>";
    EXPECT_EQ(LaunchAgentHelper::plistText(QStringLiteral("com.example.brimlo"),
                                           QStringLiteral("/Applications/Brimlo.app")),
              expected);

    // No bundle identifier: the default label; an ampersand and angle brackets are
    // escaped, so the document stays well-formed and reads back as the path.
    const QString awkward = QStringLiteral("/Users/me/Tools & <Toys>/Brimlo.app");
    const QByteArray text = LaunchAgentHelper::plistText(QString(), awkward);
    EXPECT_TRUE(text.contains("  <string>com.brimlo.app</string>\n"));
    EXPECT_TRUE(text.contains("    <string>/Users/me/Tools &amp; &lt;Toys&gt;/Brimlo.app</string>\n"));
    QXmlStreamReader reader(text);
    QStringList strings;
    // atEnd() also turns true on a parse error, so the loop ends on broken XML too and hasError()
    // afterwards tells the two apart.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("string"))
            strings << reader.readElementText();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    // The strings come in document order, label first and then the three program arguments, with
    // the path unescaped to its original form.
    EXPECT_EQ(strings, (QStringList{QStringLiteral("com.brimlo.app"), QStringLiteral("/usr/bin/open"),
                                    QStringLiteral("-a"), awkward}));
}

TEST(LaunchAgent, InstallTwiceThenUninstallTwice)
{
    QTemporaryDir home;
    RecordingLaunchctl launchctl;
    const QString plist = home.path() + QStringLiteral("/Library/LaunchAgents/com.brimlo.app.plist");
    EXPECT_EQ(LaunchAgentHelper::plistPath(home.path()), plist);
    EXPECT_FALSE(LaunchAgentHelper::isInstalled(home.path()));

    for (int i = 1; i <= 2; ++i) {
        ASSERT_FALSE(LaunchAgentHelper::install(home.path(), QStringLiteral("/Applications/Brimlo.app"),
                                                QStringLiteral("com.brimlo.app"), launchctl.path()));
        EXPECT_TRUE(LaunchAgentHelper::isInstalled(home.path()));
        // Waiting in each round puts both load lines in the log before any unload starts, which
        // fixes the order compared at the end.
        ASSERT_TRUE(launchctl.waitForCalls(i));
    }
    EXPECT_EQ(fileBytes(plist), LaunchAgentHelper::plistText(QStringLiteral("com.brimlo.app"),
                                                           QStringLiteral("/Applications/Brimlo.app")));

    ASSERT_FALSE(LaunchAgentHelper::uninstall(home.path(), launchctl.path()));
    EXPECT_FALSE(LaunchAgentHelper::isInstalled(home.path()));
    // Nothing left to remove: fails with the file system's reason, after unload was started.
    const auto error = LaunchAgentHelper::uninstall(home.path(), launchctl.path());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->localizedDescription(),
              QStringLiteral("Could not remove the launch agent \u201C%1\u201D: No such file or directory.").arg(plist));
    // Two loads and two unloads make four: the failed uninstall counts as well. The two unload
    // lines are identical, so it doesn't matter which of them is written first.
    ASSERT_TRUE(launchctl.waitForCalls(4));
    EXPECT_EQ(launchctl.calls(), (QStringList{QStringLiteral("load ") + plist, QStringLiteral("load ") + plist,
                                              QStringLiteral("unload ") + plist, QStringLiteral("unload ") + plist}));
}

TEST(LaunchAgent, ALaunchctlThatCannotStartIsIgnored)
{
    QTemporaryDir home;
    // The folder "no" is never created, so starting this path fails; install and uninstall still
    // report success, as the plist file alone decides the outcome.
    const QString missing = home.filePath(QStringLiteral("no/launchctl"));
    ASSERT_FALSE(LaunchAgentHelper::install(home.path(), QStringLiteral("/Applications/Brimlo.app"), QString(), missing));
    EXPECT_TRUE(LaunchAgentHelper::isInstalled(home.path()));
    ASSERT_FALSE(LaunchAgentHelper::uninstall(home.path(), missing));
    EXPECT_FALSE(LaunchAgentHelper::isInstalled(home.path()));
}

TEST(LaunchAgent, AFolderThatCannotBeMadeFailsBeforeLaunchctl)
{
    QTemporaryDir dir;
    // A regular file stands where the home folder should be, so creating Library/LaunchAgents
    // beneath it fails with "Not a directory", whatever the user's permissions.
    QFile blocker(dir.filePath(QStringLiteral("home")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    RecordingLaunchctl launchctl;
    const auto error = LaunchAgentHelper::install(blocker.fileName(), QStringLiteral("/Applications/Brimlo.app"),
                                                  QString(), launchctl.path());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->localizedDescription(),
              QStringLiteral("Could not create the launch agents folder \u201C%1/Library/LaunchAgents\u201D: Not a directory.")
                  .arg(blocker.fileName()));
    // The absence of a call can't be awaited, so a wrongly started script gets 300 ms to reach the
    // log before the check.
    QTest::qWait(300);
    EXPECT_TRUE(launchctl.calls().isEmpty());
}

TEST(LoginItemManager, TheSystemPicksOneMechanism)
{
    using M = LoginItemManager::Mechanism;
    // The boundary lies at macOS 13.0: 12.7.6 still gets the launch agent, 13.0 the app service. A
    // system that isn't macOS gets the autostart entry whatever its version number.
    const QList<std::pair<QOperatingSystemVersion, M>> cases = {
        {QOperatingSystemVersion(QOperatingSystemVersion::Unknown, 6, 1), M::AutostartEntry},
        {QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 12, 4), M::LaunchAgent},
        {QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 12, 7, 6), M::LaunchAgent},
        {QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 13, 0), M::MainAppService},
        {QOperatingSystemVersion(QOperatingSystemVersion::MacOS, 15, 2), M::MainAppService},
    };
    for (const auto& [system, mechanism] : cases) {
        SCOPED_TRACE(system.name().toStdString() + " " + system.version().toString().toStdString());
        EXPECT_EQ(LoginItemManager::mechanismFor(system), mechanism);
    }
    // Holds only where the tests run on something other than macOS, as the next test also assumes.
    EXPECT_EQ(LoginItemManager::mechanismFor(QOperatingSystemVersion::current()), M::AutostartEntry);
}

// Here the user's switch is the autostart entry in the config folder the test main
// points at, starting the program that runs now.
TEST(LoginItemManager, SwitchesTheCurrentUsersAutostartEntry)
{
    const QString file = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/autostart/com.brimlo.app.desktop");
    // An entry left over from an earlier run would fail here, before anything is switched.
    ASSERT_FALSE(LoginItemManager::isEnabled());
    ASSERT_FALSE(LoginItemManager::enable().has_value());
    EXPECT_TRUE(LoginItemManager::isEnabled());
    // On Linux this link leads to the running binary; resolving it gives the path the entry is
    // expected to start.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // The leading newline ties the match to the start of a line, so a TryExec= line can't satisfy
    // it.
    EXPECT_TRUE(fileBytes(file).contains("\nExec=" + AutostartEntry::execLine(self).toUtf8() + "\n"));
    ASSERT_FALSE(LoginItemManager::disable().has_value());
    EXPECT_FALSE(LoginItemManager::isEnabled());
    EXPECT_FALSE(LoginItemManager::disable().has_value());
    // The Mac's launch agent is no part of it.
    EXPECT_FALSE(QDir(qEnvironmentVariable("HOME") + QStringLiteral("/Library")).exists());
}
