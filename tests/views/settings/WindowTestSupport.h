#pragma once

#include "MonitorFixture.h"
#include "panel/DBusTestSupport.h"
#include "support/LoopbackServer.h"

#include "app/Application.h"
#include "app/WindowCoordinator.h"
#include "panel/PanelManager.h"
#include "engine/SystemMonitor.h"
#include "login/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The engine with a stand-in server, and the manager on top of it, as the app makes them,
// on a desktop whose panel shows the item.
class WindowFixture : public ::testing::Test {
protected:
    static constexpr int kPatience = 20000;

    void SetUp() override
    {
        if (!watcher.isRunning()) {
            ASSERT_TRUE(watcher.start());
        }
        place.installFakeServer();
        monitor = std::make_unique<SystemMonitor>(place.config(unusedLoopbackPort()));
        manager = std::make_unique<PanelManager>();
        manager->setup(monitor.get());
        windows = std::make_unique<WindowCoordinator>(monitor.get(), manager.get());
        ASSERT_TRUE(QTest::qWaitFor([this] { return manager->isInPanel(); }, kPatience));
    }

    void TearDown() override
    {
        windows.reset();
        manager.reset();
        monitor.reset();
        unblockAutostart();
        QFile::remove(autostartFile());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static Application* app() { return Application::instance(); }

    // The current user's autostart entry, under the test main's config folder.
    static QString autostartFolder() { return AutostartEntry::configHome() + QStringLiteral("/autostart"); }
    static QString autostartFile() { return autostartFolder() + QStringLiteral("/com.brimlo.app.desktop"); }
    // Tests run as root: a file where the folder must be is what makes enabling fail.
    static void blockAutostart()
    {
        QDir(autostartFolder()).removeRecursively();
        QDir().mkpath(AutostartEntry::configHome());
        QFile f(autostartFolder());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    static void unblockAutostart()
    {
        if (QFileInfo(autostartFolder()).isFile())
            QFile::remove(autostartFolder());
    }
    static QString blockedMessage()
    {
        return QStringLiteral("Could not create the autostart folder \u201C%1\u201D: Not a directory.").arg(autostartFolder());
    }

    // Runs the event loop until queued work (rebuilds, idle checks, deletions) is done.
    static void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Where a test writes what people should look at.
    static QString picturePath(const QString& name)
    {
        const QString dir = QStringLiteral(BRIMLO_BINARY_DIR "/pictures");
        QDir().mkpath(dir);
        return dir + QLatin1Char('/') + name;
    }

    TestWatcher watcher;
    MonitorPlace place;
    std::unique_ptr<SystemMonitor> monitor;
    std::unique_ptr<PanelManager> manager;
    std::unique_ptr<WindowCoordinator> windows;
};
