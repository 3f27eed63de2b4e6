#pragma once

#include "LoopbackServer.h"
#include "panel/DBusTestSupport.h"

#include "app/WindowCoordinator.h"
#include "panel/PanelManager.h"
#include "engine/SystemMonitor.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class DashboardView;

// The recorded sample (with a chip description) as an HTTP reply; `step` varies the
// figures a little, so a run of polls draws lively sparklines.
QByteArray sampleReply(int step = 0);

// A monitor fed by a loopback server instead of the metrics server (no server program
// is installed, so it never polls by itself), a manager and the windows on top, as the app has them,
// its item shown by a panel (unless a test stops the watcher).
class DashboardFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Drops the manager and makes a new one on the same monitor and store: a restart.
    void restartManager();
    // One poll against the loopback server, applied.
    void pollOnce(int step = 0);

    QWidget* window() const { return windows->dashboard(); }
    DashboardView* view() const;

    QTemporaryDir dir;
    TestWatcher watcher;
    LoopbackServer server;
    std::unique_ptr<SystemMonitor> monitor;
    std::unique_ptr<PanelManager> manager;
    std::unique_ptr<WindowCoordinator> windows;
};
