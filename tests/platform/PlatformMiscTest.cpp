/*
 * Small checks of unrelated helpers: reading the bundle's property list, file tests, queueing work
 * to the main thread, advice on a missing tray and the application icon. The tests share no state
 * and can run in any order. The queue test depends on the event loop, which runs only where the
 * test waits.
 */
#include "support/TestPaths.h"

#include "platform/process/BundleInfo.h"
#include "platform/events/MainQueue.h"
#include "platform/files/UserFiles.h"
#include "panel/AppIcon.h"
#include "panel/PanelAdvice.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

TEST(BundleInfo, ReadsTheBuiltApplicationFolder)
{
    // Reads the folder the build produced, so the application has to be built before this test can
    // pass.
    const auto info = readBundleInfo(bundleDir());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->identifier, QStringLiteral("com.brimlo.app"));
    EXPECT_FALSE(info->shortVersion.isEmpty());
    // The licence's copyright line travels with the application.
    EXPECT_TRUE(info->copyright.contains(QStringLiteral("Harrowfen"))) << info->copyright.toStdString();
    EXPECT_TRUE(info->copyright.contains(QStringLiteral("MIT"))) << info->copyright.toStdString();
    EXPECT_FALSE(readBundleInfo(QStringLiteral("/nonexistent")));
}

TEST(BundleInfo, ParsesOnlyTheTopDictionary)
{
    // The nested identifier comes first, so a parser that took the first match at any depth would
    // return "wrong". The true element checks that a value other than a string does not upset the
    // pairing of keys and values.
    const QByteArray plist = R"(<?xml version="1.0"?><plist version="1.0"><dict>
        <key>Nested</key><dict><key>CFBundleIdentifier</key><string>wrong</string></dict>
        <key>LSUIElement</key><true/>
        <key>CFBundleIdentifier</key><string>com.example.x</string>
        <key>CFBundleShortVersionString</key><string>2.3.1</string>
        </dict></plist>)";
    const auto info = parseInfoPlist(plist);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->identifier, QStringLiteral("com.example.x"));
    EXPECT_EQ(info->shortVersion, QStringLiteral("2.3.1"));
    // The key is closed by the wrong tag. Malformed XML yields nothing at all rather than the part
    // read so far.
    EXPECT_FALSE(parseInfoPlist("<plist><dict><key>x</string></plist>"));
    EXPECT_FALSE(parseInfoPlist("not xml"));
}

TEST(BundleInfo, BundleIsTwoLevelsAboveTheExecutable)
{
    // Test programs live in the build tree, not in a bundle; the rule is the same.
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // For /b/tests/platform/prog the folder is /b/tests/platform, and two levels up from there is
    // /b.
    EXPECT_EQ(applicationBundlePath(), QDir::cleanPath(QFileInfo(exe).path() + QStringLiteral("/../..")));
}

TEST(UserFiles, ExecutableFileTestAndHome)
{
    QTemporaryDir dir;
    const QString exec = dir.filePath(QStringLiteral("run"));
    const QString plain = dir.filePath(QStringLiteral("plain"));
    for (const QString& p : {exec, plain}) {
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Both files are empty, so only the permission bits can tell them apart.
    QFile::setPermissions(exec, QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(plain, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(isExecutableFile(exec));
    EXPECT_FALSE(isExecutableFile(plain));
    // A directory normally carries execute bits too, so the permission alone is not enough: it
    // must also be a file.
    EXPECT_FALSE(isExecutableFile(dir.path()));
    EXPECT_FALSE(isExecutableFile(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(isExecutableFile(QString()));

    EXPECT_EQ(homeDirectory(), qEnvironmentVariable("HOME"));
}

TEST(MainQueue, ActionsAreDroppedOnceTheirObjectIsGone)
{
    // Permitted actions add 1 and forbidden ones 100, so a total of 2 means both permitted ones
    // ran and no other did.
    int ran = 0;
    auto alive = std::make_unique<QObject>();
    auto doomed = std::make_unique<QObject>();
    const QPointer<QObject> weakAlive(alive.get());
    const QPointer<QObject> weakDoomed(doomed.get());
    // The thread is joined before doomed is destroyed, and the main thread handles no events in
    // between. Both actions are therefore queued while their objects live, and the doomed one has
    // to be dropped at delivery.
    std::thread([&] {
        runOnMain(weakAlive, [&](QObject*) { ++ran; });
        runOnMain(weakDoomed, [&](QObject*) { ran += 100; });
    }).join();
    runOnMainAfter(50, alive.get(), [&] { ++ran; });
    runOnMainAfter(50, doomed.get(), [&] { ran += 100; });
    // Must come before the first wait, or the doomed actions would run quite properly and spoil
    // the count.
    doomed.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran >= 2; }, 5000));
    QTest::qWait(100); // the doomed object's delayed action would have run by now
    EXPECT_EQ(ran, 2);
}

TEST(PanelAdvice, NamesWhatEachDesktopLacks)
{
    // The desktop string can be a colon-separated list, so GNOME has to be found in any position.
    // An unknown or empty name still gets general advice.
    const struct {
        const char* desktop;
        const char* says;
    } cases[] = {
        {"GNOME", "gnome-shell-extension-appindicator"},
        {"ubuntu:GNOME", "gnome-shell-extension-appindicator"},
        {"GNOME-Classic:GNOME", "gnome-shell-extension-appindicator"},
        {"KDE", "System Tray"},
        {"XFCE", "xfce4-statusnotifier-plugin"},
        {"sway", "StatusNotifierItems"},
        {"", "StatusNotifierItems"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(panelAdvice(QString::fromUtf8(c.desktop)).contains(QLatin1String(c.says))) << c.desktop;
}

// Drawn at first use, the icon offers the same sizes and pictures as the mark itself,
// in whatever way a window, a dialog or the tray asks for them.
TEST(AppIcon, OffersEverySizeOfTheMark)
{
    const QIcon icon = AppIcon::icon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    ASSERT_EQ(sizes.size(), 8);
    for (const QSize& size : sizes) {
        // QImage equality also compares the pixel format, so both sides are converted to the same
        // one.
        const QImage mark = AppIcon::image(size.width()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), mark)
            << size.width();
        QImage painted(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory. Without the fill, stray pixels would show
        // through the icon's transparent parts.
        painted.fill(Qt::transparent);
        QPainter painter(&painted);
        icon.paint(&painter, painted.rect());
        // Painting has to be finished before the image is compared.
        painter.end();
        EXPECT_EQ(painted, mark) << size.width();
    }
    EXPECT_EQ(icon.actualSize(QSize(40, 40)), QSize(40, 40));
}
