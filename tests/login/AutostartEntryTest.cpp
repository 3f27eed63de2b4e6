#include "login/AutostartEntry.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// desktop-file-validate's verdict, or none when the tool is missing.
std::optional<QString> validate(const QString& path)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (tool.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(tool, {path});
    p.waitForFinished(30000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode() == 0 && out.trimmed().isEmpty() ? QString() : out;
}

// Install paths people really have, and the characters Exec treats specially.
const QList<std::pair<const char*, const char*>> kAwkwardPaths = {
    {"/usr/bin/brimlo", R"("/usr/bin/brimlo")"},
    {"/opt/My Apps/brimlo", R"("/opt/My Apps/brimlo")"},
    {"/opt/100%/brimlo", R"("/opt/100%%/brimlo")"},
    {"/opt/say \"hi\"/brimlo", R"("/opt/say \\"hi\\"/brimlo")"},
    {"/opt/it's/brimlo", R"("/opt/it's/brimlo")"},
    {"/opt/$HOME/brimlo", R"("/opt/\\$HOME/brimlo")"},
    {"/opt/`id`/brimlo", R"("/opt/\\`id\\`/brimlo")"},
    {"/opt/back\\slash/brimlo", R"("/opt/back\\\\slash/brimlo")"},
    {"/opt/Grüße ünd 日本/brimlo", R"("/opt/Grüße ünd 日本/brimlo")"},
    {"/opt/a;b&c|d<e>(f)*?#~/brimlo", R"("/opt/a;b&c|d<e>(f)*?#~/brimlo")"},
};

} // namespace

TEST(AutostartEntry, ExecQuotesEveryAwkwardPathAndTheEntryValidates)
{
    QTemporaryDir dir;
    for (const auto& [path, exec] : kAwkwardPaths) {
        const QString program = QString::fromUtf8(path);
        SCOPED_TRACE(program.toStdString());
        EXPECT_EQ(AutostartEntry::execArgument(program), QString::fromUtf8(exec));

        const AutostartEntry entry(dir.path(), program);
        ASSERT_FALSE(entry.enable().has_value());
        const QByteArray text = fileBytes(entry.filePath());
        // The program, then the mark of a login launch.
        const QByteArray line = (program.contains(QLatin1Char('%')) ? "/usr/bin/env " + QByteArray(exec) : QByteArray(exec))
                                + " --autostart";
        EXPECT_TRUE(text.contains("\nExec=" + line + "\n")) << text.constData();
        // The program itself, a plain string value: no quotes, no doubled percent sign.
        EXPECT_TRUE(text.contains("\nTryExec=" + QByteArray(path).replace("\\", "\\\\") + "\n")) << text.constData();
        if (const auto verdict = validate(entry.filePath())) {
            EXPECT_TRUE(verdict->isEmpty()) << verdict->toStdString();
        }
    }
}

// The real proof of the quoting: a desktop launcher reads the entry and starts
// exactly the program at the awkward path, with the login launch's mark.
TEST(AutostartEntry, ADesktopLauncherStartsTheProgramAtAnAwkwardPath)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    QTemporaryDir dir;
    const QStringList folders = {
        QStringLiteral("My \"Apps\" $HOME `x` back\\slash it's Grüße ;&|<>()*?#~"),
        QStringLiteral("100% sure"),
    };
    for (const QString& name : folders) {
        SCOPED_TRACE(name.toStdString());
        const QString marker = dir.filePath(QStringLiteral("started"));
        QFile::remove(marker);
        const QString program = dir.filePath(name) + QStringLiteral("/brimlo");
        writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > '" + marker.toUtf8() + "'\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        const AutostartEntry entry(dir.filePath(QStringLiteral("config")), program);
        ASSERT_FALSE(entry.enable().has_value());
        QProcess launch;
        launch.start(gio, {QStringLiteral("launch"), entry.filePath()});
        ASSERT_TRUE(launch.waitForFinished(30000));
        ASSERT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().constData();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fileBytes(marker).isEmpty(); }, 10000));
        EXPECT_EQ(QString::fromUtf8(fileBytes(marker)).trimmed(), program + QStringLiteral("\n--autostart"));

        // Uninstalled (apt purge leaves the user's entry behind): the launcher skips the
        // entry rather than starting something that is gone.
        QFile::remove(program);
        QFile::remove(marker);
        launch.start(gio, {QStringLiteral("launch"), entry.filePath()});
        ASSERT_TRUE(launch.waitForFinished(30000));
        EXPECT_NE(launch.exitCode(), 0) << "launched an entry whose program is gone";
    }
}

TEST(AutostartEntry, EnableDisableAndTheirRepeats)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("fresh/.config"));
    const AutostartEntry entry(config, QStringLiteral("/usr/bin/brimlo"));
    EXPECT_EQ(entry.filePath(), config + QStringLiteral("/autostart/com.brimlo.app.desktop"));
    EXPECT_FALSE(entry.isEnabled());

    // The folder is created, parents included.
    ASSERT_FALSE(entry.enable().has_value());
    EXPECT_TRUE(entry.isEnabled());
    const QByteArray first = fileBytes(entry.filePath());
    ASSERT_FALSE(entry.enable().has_value());
    EXPECT_TRUE(entry.isEnabled());
    EXPECT_EQ(fileBytes(entry.filePath()), first);
    // Nothing but the entry is left behind (no half-written temporaries).
    EXPECT_EQ(QDir(entry.folderPath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{AutostartEntry::fileName});

    ASSERT_FALSE(entry.disable().has_value());
    EXPECT_FALSE(entry.isEnabled());
    EXPECT_FALSE(QFile::exists(entry.filePath()));

    // No entry is already what disabling wants.
    EXPECT_FALSE(entry.disable().has_value());
    EXPECT_FALSE(entry.isEnabled());

    // Something that cannot be removed as a file stays, and says why.
    ASSERT_TRUE(QDir().mkpath(entry.filePath()));
    const auto error = entry.disable();
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->localizedDescription(),
              QStringLiteral("Could not remove the autostart entry \u201C%1\u201D: Is a directory.").arg(entry.filePath()));
}

TEST(AutostartEntry, OnlyAVisibleDesktopEntryCountsAsEnabled)
{
    const QList<std::pair<const char*, bool>> cases = {
        {"[Desktop Entry]\nType=Application\nExec=brimlo\n", true},
        // As earlier versions wrote it, without the login launch's mark.
        {"[Desktop Entry]\nType=Application\nName=Brimlo\nComment=Live system figures in the panel\n"
         "Exec=\"/usr/bin/brimlo\"\nIcon=com.brimlo.app\nTerminal=false\nStartupNotify=false\n"
         "X-GNOME-Autostart-enabled=true\n",
         true},
        {"[Desktop Entry]\nType=Application\nExec=brimlo\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\nExec=brimlo\n", false},
        {"[Desktop Entry]\nExec=brimlo\nHidden=false\n", true},
        {"[Desktop Entry]\nExec=brimlo\nX-GNOME-Autostart-enabled=false\n", false},
        // Only the main group speaks for the entry.
        {"[Desktop Entry]\nExec=brimlo\n[Desktop Action x]\nHidden=true\n", true},
        {"# not an entry at all\nHidden=false\n", false},
        {"", false},
    };
    QTemporaryDir dir;
    const AutostartEntry entry(dir.path(), QStringLiteral("/usr/bin/brimlo"));
    for (const auto& [text, enabled] : cases) {
        SCOPED_TRACE(text);
        writeFile(entry.filePath(), text);
        EXPECT_EQ(entry.isEnabled(), enabled);
    }

    // A hidden entry left behind is replaced by a visible one, and can be removed.
    writeFile(entry.filePath(), "[Desktop Entry]\nType=Application\nExec=old\nHidden=true\n");
    ASSERT_FALSE(entry.enable().has_value());
    EXPECT_TRUE(entry.isEnabled());
    EXPECT_FALSE(fileBytes(entry.filePath()).contains("Hidden"));
    ASSERT_FALSE(entry.disable().has_value());
    EXPECT_FALSE(entry.isEnabled());
}

// Tests run as root, so permission bits would not stop a write: the failures are
// a file where a folder must be.
TEST(AutostartEntry, FailuresNameWhatFailedThePathAndTheReason)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QString config;
        QString folderInTheWay;
    };
    const QString blocker = dir.filePath(QStringLiteral("a-file"));
    writeFile(blocker, "not a folder");
    writeFile(dir.filePath(QStringLiteral("config/autostart")), "not a folder either");
    const QList<Case> cases = {
        {"a file where the autostart folder must be", dir.filePath(QStringLiteral("config")),
         dir.filePath(QStringLiteral("config/autostart"))},
        {"a home under a file", blocker + QStringLiteral("/home/.config"),
         blocker + QStringLiteral("/home/.config/autostart")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AutostartEntry entry(c.config, QStringLiteral("/usr/bin/brimlo"));
        EXPECT_FALSE(entry.isEnabled());
        const auto error = entry.enable();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->localizedDescription(),
                  QStringLiteral("Could not create the autostart folder \u201C%1\u201D: Not a directory.")
                      .arg(c.folderInTheWay));
        EXPECT_FALSE(entry.isEnabled());
    }
    EXPECT_EQ(fileBytes(blocker), "not a folder");
}

TEST(AutostartEntry, StartsTheInstalledLinkOnlyWhenItLeadsToThisProgram)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("usr local"));
    const QString exe = prefix + QStringLiteral("/lib/brimlo/Brimlo.app/Contents/MacOS/brimlo");
    writeFile(exe, "#!/bin/sh\n");
    const QString other = dir.filePath(QStringLiteral("other/brimlo"));
    writeFile(other, "#!/bin/sh\n");
    const QString link = prefix + QStringLiteral("/bin/brimlo");
    QDir().mkpath(prefix + QStringLiteral("/bin"));

    // A build tree or a copied folder: no link beside it.
    EXPECT_EQ(AutostartEntry::programPathFor(exe), exe);
    // The install's link, relative as the install makes it.
    ASSERT_TRUE(QFile::link(QStringLiteral("../lib/brimlo/Brimlo.app/Contents/MacOS/brimlo"), link));
    EXPECT_EQ(AutostartEntry::programPathFor(exe), link);
    // A link to another installation must not be the one started.
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(other, link));
    EXPECT_EQ(AutostartEntry::programPathFor(exe), exe);
}

// The installed desktop entry passes the same check as the autostart entry.
TEST(AutostartEntry, TheInstalledDesktopEntryValidates)
{
    const auto verdict = validate(QStringLiteral(BRIMLO_SOURCE_DIR "/resources/com.brimlo.app.desktop"));
    if (!verdict)
        GTEST_SKIP() << "desktop-file-validate (desktop-file-utils) is not installed";
    EXPECT_TRUE(verdict->isEmpty()) << verdict->toStdString();
}
