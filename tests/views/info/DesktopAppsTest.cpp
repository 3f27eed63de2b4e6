/*
 * Exercises looking up and launching desktop entries against real entry files. Each test first
 * installs its entries through the fixture, which returns once they can be found, and only then
 * looks them up by id. The launch test goes a step further and compares the arguments a started
 * program received with those written in the entry.
 */
#include "support/QtPrinters.h"
#include "DesktopEntryFixture.h"

#include "platform/session/DesktopApps.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Writes a small picture into the home folder and returns its absolute path, so that an entry can
// name its icon without depending on an icon theme.
QString iconFile()
{
    const QString path = QDir::home().filePath(QStringLiteral("tool-icon.png"));
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    image.save(path);
    return path;
}

} // namespace

TEST(DesktopApps, WhichEntriesCountAsInstalled)
{
    struct Case {
        const char* id;
        QString body;
        bool found;
    };
    const Case cases[] = {
        {"brimlo-plain.desktop", QStringLiteral("Name=Plain\nExec=true"), true},
        // Settings panels (GNOME's About page among them) are registered this way.
        {"brimlo-nodisplay.desktop", QStringLiteral("Name=Panel\nExec=true\nNoDisplay=true"), true},
        // Hidden is how a user deletes a system entry.
        {"brimlo-hidden.desktop", QStringLiteral("Name=Gone\nExec=true\nHidden=true"), false},
        {"brimlo-elsewhere.desktop", QStringLiteral("Name=Other\nExec=true\nOnlyShowIn=NoSuchDesktop;"), false},
        {"brimlo-tryexec.desktop", QStringLiteral("Name=Missing\nExec=true\nTryExec=/nonexistent/tool"), false},
        {"brimlo-link.desktop", QStringLiteral("Name=Link\nType=Link\nURL=https://example.com"), false},
    };
    // Keyed by id, so two cases sharing an id would overwrite each other. Installing them together
    // costs a single wait for the index.
    QMap<QString, QString> entries;
    for (const Case& c : cases)
        entries.insert(QString::fromLatin1(c.id), c.body);
    ASSERT_TRUE(DesktopEntries::install(entries));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // Asked for one id at a time, so that no other installed entry can answer in its place.
        EXPECT_EQ(findDesktopApp({QString::fromLatin1(c.id)}).has_value(), c.found);
    }
    // An empty id among the candidates is passed over like an unknown one, and an empty list finds
    // nothing.
    EXPECT_FALSE(findDesktopApp({QStringLiteral("brimlo-never-installed.desktop"), QString()}));
    EXPECT_FALSE(findDesktopApp({}));
}

TEST(DesktopApps, FirstInstalledIdWinsWithItsNameAndIcon)
{
    const QString icon = iconFile();
    ASSERT_TRUE(DesktopEntries::install({
        {QStringLiteral("brimlo-second.desktop"),
         QStringLiteral("Name=Second Tool\nName[de]=Zweites\nExec=true\nIcon=%1").arg(icon)},
        {QStringLiteral("brimlo-third.desktop"), QStringLiteral("Name=Third Tool\nExec=true")},
    }));

    // The first id is missing and the other two are installed, so the result shows that the order
    // of the list decides.
    const auto app = findDesktopApp({QStringLiteral("brimlo-first-missing.desktop"),
                                     QStringLiteral("brimlo-second.desktop"), QStringLiteral("brimlo-third.desktop")});
    ASSERT_TRUE(app);
    EXPECT_EQ(app->id, QStringLiteral("brimlo-second.desktop"));
    // The entry also carries a German name; the plain one is expected, which holds as long as the
    // tests do not run in German.
    EXPECT_EQ(app->name, QStringLiteral("Second Tool"));
    EXPECT_FALSE(app->icon.isNull());

    // An icon the theme does not have is no icon, not a failure.
    const auto third = findDesktopApp({QStringLiteral("brimlo-third.desktop")});
    ASSERT_TRUE(third);
    EXPECT_TRUE(third->icon.isNull());
}

TEST(DesktopApps, LaunchesTheEntryProgramWithItsArgumentsAsWritten)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("launched"));
    // Quoted as the desktop-entry format requires; a shell would expand $HOME and
    // the glob, and split at the semicolon.
    const QString args = QStringLiteral(R"("two words" "\\$HOME" ; "*" "it's" 100%% |)");
    // The escapes are undone in two steps: the entry file turns the double backslash into one,
    // then the Exec quoting turns the backslash and dollar into a plain dollar. The doubled
    // percent sign becomes a single one.
    ASSERT_TRUE(DesktopEntries::install({
        {QStringLiteral("brimlo-recorder.desktop"),
         QStringLiteral("Name=Recorder\nExec=%1").arg(DesktopEntries::recorderExec(marker, args))},
        {QStringLiteral("brimlo-broken.desktop"), QStringLiteral("Name=Broken\nExec=/nonexistent/program")},
    }));

    EXPECT_TRUE(launchDesktopApp(QStringLiteral("brimlo-recorder.desktop")));
    // Waits for the marker, since the started program may still be running when the launch call
    // returns.
    const auto recorded = DesktopEntries::recordedArgs(marker);
    ASSERT_TRUE(recorded);
    EXPECT_EQ(*recorded, (QStringList{QStringLiteral("two words"), QStringLiteral("$HOME"), QStringLiteral(";"),
                                      QStringLiteral("*"), QStringLiteral("it's"), QStringLiteral("100%"),
                                      QStringLiteral("|")}));

    EXPECT_FALSE(launchDesktopApp(QStringLiteral("brimlo-broken.desktop")));
    EXPECT_FALSE(launchDesktopApp(QStringLiteral("brimlo-never-installed.desktop")));
    EXPECT_FALSE(launchDesktopApp(QString()));
}
