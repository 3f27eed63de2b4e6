/*
 * Checks a settings store kept in one INI-style file, from typed values that survive a restart to
 * what is reported when reading or saving goes wrong. The restart tests write through one store,
 * destroy it and open a second on the same path, so the values come back by way of the file. The
 * failure tests spoil the file or its folder, then compare the value the store still holds, the
 * problem text it gives and the bytes on disk. Warnings pass through a process-wide message
 * handler into a shared list, so each case clears the list and puts the old handler back.
 */
#include "platform/files/SettingsStore.h"
#include "platform/files/UserFiles.h"
#include "login/AutostartEntry.h"
#include "support/FileModesApply.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <limits>

namespace {

// QTemporaryDir deletes its folder when destroyed, so a Store must be declared before the settings
// object that uses its path, and so outlive it.
struct Store {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("brimlo.conf")); }
};

} // namespace

TEST(SettingsStore, DataAndTextStayApartAcrossARestart)
{
    Store s;
    {
        // The inner scope ends this store before the next one opens. No sync() is called, so the
        // values have to be in the file once the destructor is done.
        SettingsStore d(s.path());
        d.setData(QStringLiteral("brimlo.blob"), QByteArrayLiteral("{\"a\":1}"));
        // Both keys get the same seven characters, so only the kind recorded with the value can
        // tell them apart.
        d.setText(QStringLiteral("brimlo.text"), QStringLiteral("{\"a\":1}"));
    }
    SettingsStore d(s.path());
    ASSERT_TRUE(d.data(QStringLiteral("brimlo.blob")).has_value());
    EXPECT_EQ(*d.data(QStringLiteral("brimlo.blob")), QByteArrayLiteral("{\"a\":1}"));
    // Reading a value as the other kind gives nothing rather than a conversion, just as a key that
    // was never set does.
    EXPECT_FALSE(d.data(QStringLiteral("brimlo.text")).has_value());
    EXPECT_FALSE(d.text(QStringLiteral("brimlo.blob")).has_value());
    EXPECT_FALSE(d.data(QStringLiteral("brimlo.missing")).has_value());
}

TEST(SettingsStore, IntegersAndBooleansSurviveARestart)
{
    Store s;
    {
        SettingsStore d(s.path());
        d.setInteger(QStringLiteral("brimlo.intervalMs"), 5000);
        d.setBoolean(QStringLiteral("brimlo.onboardingDone"), true);
    }
    SettingsStore d(s.path());
    EXPECT_EQ(d.integer(QStringLiteral("brimlo.intervalMs")), 5000);
    EXPECT_TRUE(d.boolean(QStringLiteral("brimlo.onboardingDone")));
    // A missing key reads as 0 or false, so a caller cannot tell it from a stored 0 or false by
    // these calls alone.
    EXPECT_EQ(d.integer(QStringLiteral("brimlo.missing")), 0);
    EXPECT_FALSE(d.boolean(QStringLiteral("brimlo.missing")));
}

// A hand-edited store holds any text: it reads as a number the way the home
// platform's lookup does, and never through an undefined conversion.
TEST(SettingsStore, IntegersFromHandEditedText)
{
    // Fractions are cut towards zero, so "-12.7" gives -12 and not -13. Values beyond qint64 stop
    // at its nearest end: 9223372036854775808 is one more than the maximum and reads as the
    // maximum. Text that is no number, and nan, read as 0.
    const struct {
        const char* text;
        qint64 value;
    } cases[] = {
        {"5000", 5000},
        {"3000000000", 3000000000LL},
        {"12.7", 12},
        {"-12.7", -12},
        {"fast", 0},
        {"", 0},
        {"1e30", std::numeric_limits<qint64>::max()},
        {"-1e30", std::numeric_limits<qint64>::min()},
        {"inf", std::numeric_limits<qint64>::max()},
        {"-inf", std::numeric_limits<qint64>::min()},
        {"nan", 0},
        {"9223372036854775808", std::numeric_limits<qint64>::max()},
    };
    Store s;
    SettingsStore d(s.path());
    for (const auto& c : cases) {
        // Storing text puts the raw string behind the key, as a hand edit would, and integer()
        // then has to parse it. Each round overwrites the previous one's value.
        d.setText(QStringLiteral("brimlo.intervalMs"), QString::fromLatin1(c.text));
        EXPECT_EQ(d.integer(QStringLiteral("brimlo.intervalMs")), c.value) << c.text;
    }
}

TEST(SettingsStore, StandardStoreLivesInTheXdgConfigFolder)
{
    // An unset XDG_CONFIG_HOME would read as an empty string here, so the test run has to set it.
    EXPECT_EQ(SettingsStore::standardFilePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/brimlo/brimlo.conf"));
}

// A change that cannot be written is kept for the run and reported once, naming the
// file; the file on disk stays as it was.
TEST(SettingsStore, AChangeThatCannotBeSavedIsReportedOnce)
{
    struct Case {
        const char* name;
        void (*block)(const QString& folder, const QString& file);
        const char* says;
    };
    const Case cases[] = {
        {"read-only folder",
         [](const QString& folder, const QString&) {
             // Without write permission on the folder no file can be created in it or renamed into
             // place, while the existing file can still be read.
             QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
         },
         "its folder cannot be written to"},
        {"a folder in the file's place",
         [](const QString&, const QString& file) {
             // The file has to go first, because mkpath() cannot make a folder where a regular
             // file has the name.
             QFile::remove(file);
             QDir().mkpath(file);
         },
         "is a folder, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("brimlo"));
        const QString file = folder + QStringLiteral("/brimlo.conf");
        {
            // Only the temporary folder exists so far, so saving here also has to create the
            // brimlo folder inside it.
            SettingsStore first(file);
            first.setInteger(QStringLiteral("brimlo.intervalMs"), 2000);
        }
        const QByteArray before = fileBytes(file);
        // Proves the first value really reached the disk; otherwise the later comparison could
        // match two empty results.
        ASSERT_TRUE(before.contains("2000"));
        c.block(folder, file);
        {
            const FileModesApply modes;
            SettingsStore d(file);
            QSignalSpy found(&d, &SettingsStore::saveProblemFound);
            EXPECT_FALSE(d.saveProblem());
            d.setInteger(QStringLiteral("brimlo.intervalMs"), 5000);
            // wait() counts only signals that arrive while it runs, so the report has to come from
            // the event loop after setInteger() has returned.
            ASSERT_TRUE(found.wait(5000));
            ASSERT_TRUE(d.saveProblem());
            EXPECT_TRUE(d.saveProblem()->contains(file)) << d.saveProblem()->toStdString();
            EXPECT_TRUE(d.saveProblem()->contains(QLatin1String(c.says))) << d.saveProblem()->toStdString();
            // Kept for this run; told once however many changes follow.
            EXPECT_EQ(d.integer(QStringLiteral("brimlo.intervalMs")), 5000);
            d.setInteger(QStringLiteral("brimlo.intervalMs"), 500);
            d.setBoolean(QStringLiteral("brimlo.onboardingDone"), true);
            // Gives any save put off to the event loop time to run; sync() then forces one more
            // attempt. Neither may raise the count above 1.
            QTest::qWait(50);
            d.sync();
            EXPECT_EQ(found.count(), 1);
        }
        // The folder must be writable again before QTemporaryDir goes out of scope, or its
        // contents could not be deleted.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // In the second case a folder has the file's name, so there are no bytes to compare.
        if (QFileInfo(file).isFile()) {
            EXPECT_EQ(fileBytes(file), before);
        }
    }
}

namespace {

// A Qt message handler is a plain function pointer and cannot capture, so the messages are
// collected at namespace scope.
QStringList g_warnings;

// Messages of other types are dropped while this is installed; they are not passed on to the
// previous handler.
void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

} // namespace

// A hand-edited file with a line that is no setting: every other setting is read and
// kept, that is said once, and it is not taken for a failed save (at quit either);
// a save that does fail is still reported as one.
TEST(SettingsStore, AnUnreadableLineKeepsTheRestAndIsNoSaveProblem)
{
    // Holds five well-formed settings around "oops", which has no equals sign; that is the 5
    // expected in the problem text. Keys under [General] are read without a prefix, while cpuLimit
    // under [alerts] becomes "alerts/cpuLimit". The @ByteArray(...) form marks bytes, so
    // brimlo.blob reads through data() as "frame".
    const QByteArray edited = "[General]\n"
                              "brimlo.intervalMs=5000\n"
                              "oops\n"
                              "brimlo.onboardingDone=true\n"
                              "brimlo.blob=@ByteArray(frame)\n"
                              "brimlo.name=Brimlo\n"
                              "[alerts]\n"
                              "cpuLimit=80\n";
    const struct {
        const char* name;
        bool folderWritable;
        const char* saveProblem; // none when the save goes through
    } cases[] = {
        {"writable folder", true, nullptr},
        {"read-only folder", false, "its folder cannot be written to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        const QString folder = home.filePath(QStringLiteral(".config/brimlo"));
        const QString file = folder + QStringLiteral("/brimlo.conf");
        ASSERT_TRUE(QDir().mkpath(folder));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(edited);
        }
        if (!c.folderWritable)
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        g_warnings.clear();
        // Installed before the store is built, since the bad line is already known once the
        // constructor returns.
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        {
            const FileModesApply modes;
            SettingsStore d(file);
            QSignalSpy found(&d, &SettingsStore::saveProblemFound);
            ASSERT_TRUE(d.readProblem());
            EXPECT_TRUE(d.readProblem()->contains(file)) << d.readProblem()->toStdString();
            EXPECT_TRUE(d.readProblem()->contains(QLatin1String("the 5 settings read from it are kept")))
                << d.readProblem()->toStdString();
            EXPECT_FALSE(d.saveProblem());
            EXPECT_EQ(d.integer(QStringLiteral("brimlo.intervalMs")), 5000);
            EXPECT_TRUE(d.boolean(QStringLiteral("brimlo.onboardingDone")));
            EXPECT_EQ(d.data(QStringLiteral("brimlo.blob")), QByteArrayLiteral("frame"));
            EXPECT_EQ(d.text(QStringLiteral("brimlo.name")), QStringLiteral("Brimlo"));
            EXPECT_EQ(d.integer(QStringLiteral("alerts/cpuLimit")), 80);
            d.setInteger(QStringLiteral("brimlo.intervalMs"), 2000);
            // The outcome is checked right after this call with no event loop in between, so
            // sync() has to settle the save before it returns.
            d.sync();
            if (c.saveProblem) {
                ASSERT_TRUE(d.saveProblem());
                EXPECT_TRUE(d.saveProblem()->contains(QLatin1String(c.saveProblem))) << d.saveProblem()->toStdString();
                EXPECT_EQ(found.count(), 1);
            } else {
                EXPECT_FALSE(d.saveProblem()) << d.saveProblem()->toStdString();
                EXPECT_EQ(found.count(), 0);
            }
            EXPECT_EQ(d.integer(QStringLiteral("brimlo.intervalMs")), 2000);
            EXPECT_EQ(d.integer(QStringLiteral("alerts/cpuLimit")), 80);
            // Left unsaved on purpose: in the writable case the destructor has to write it, and in
            // the read-only case that further failure must not add a second warning.
            d.setBoolean(QStringLiteral("brimlo.onboardingDone"), false);
        }
        // Put back only after the store is destroyed, so that warnings given while it closes are
        // counted too.
        qInstallMessageHandler(previous);
        // Said once each: the unreadable line, and the failed save if there was one.
        ASSERT_EQ(g_warnings.size(), c.saveProblem ? 2 : 1) << g_warnings.join(u'\n').toStdString();
        EXPECT_TRUE(g_warnings[0].startsWith(QStringLiteral("brimlo: Some lines of"))) << g_warnings[0].toStdString();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (c.saveProblem) {
            // A failed save leaves the hand-edited file byte for byte as it was, including the
            // line that could not be read.
            EXPECT_EQ(fileBytes(file), edited);
            continue;
        }
        // Saved without the line, with every setting that was read.
        SettingsStore again(file);
        EXPECT_FALSE(again.readProblem());
        EXPECT_FALSE(fileBytes(file).contains("oops"));
        EXPECT_EQ(again.integer(QStringLiteral("brimlo.intervalMs")), 2000);
        EXPECT_FALSE(again.boolean(QStringLiteral("brimlo.onboardingDone")));
        EXPECT_EQ(again.data(QStringLiteral("brimlo.blob")), QByteArrayLiteral("frame"));
        EXPECT_EQ(again.text(QStringLiteral("brimlo.name")), QStringLiteral("Brimlo"));
        EXPECT_EQ(again.integer(QStringLiteral("alerts/cpuLimit")), 80);
    }
}

// Without HOME, Qt would put the settings under "/.config" while the autostart entry
// went to the password database's home; both now take the same config folder.
TEST(SettingsStore, SettingsAndAutostartShareOneConfigFolderWithoutHome)
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    qunsetenv("HOME");
    qunsetenv("XDG_CONFIG_HOME");
    // All three paths are taken while both variables are unset and checked only after they are
    // restored, so a failing check does not leave the changed environment to later tests.
    const QString settings = SettingsStore::standardFilePath();
    const QString autostart = AutostartEntry::forCurrentUser().folderPath();
    const QString fallback = homeDirectory();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", xdg);
    EXPECT_NE(fallback, QStringLiteral("/"));
    // With XDG_CONFIG_HOME unset, the config folder is .config in the home folder, as the XDG
    // convention has it.
    EXPECT_EQ(settings, fallback + QStringLiteral("/.config/brimlo/brimlo.conf"));
    EXPECT_EQ(autostart, fallback + QStringLiteral("/.config/autostart"));
}
