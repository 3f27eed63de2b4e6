/*
 * Runs the monitor, panel manager and windows together against canned HTTP replies, so tests
 * decide what each poll reads. sampleReply() edits a recorded sample, and pollOnce() serves it and
 * waits until it has been taken in. Windows point to the manager and the monitor, and the manager
 * to the monitor, so they are built in one order and dropped in the reverse.
 */
#include "DashboardFixture.h"

#include "app/Application.h"
#include "views/dashboard/DashboardView.h"
#include "views/dashboard/MainWindowFrame.h"
#include "platform/files/SettingsStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

QByteArray sampleReply(int step)
{
    QFile f(QStringLiteral(BRIMLO_SOURCE_DIR "/tests/engine/fixtures/sample.json"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    // Our server's readings of the home volume and the network, as a laptop's.
    o[QStringLiteral("disk")] = QJsonObject{{QStringLiteral("free_bytes"), 412.0 * (1 << 30)},
                                            {QStringLiteral("total_bytes"), 994.0 * (1 << 30)},
                                            {QStringLiteral("medium"), QStringLiteral("ssd")}};
    // The download rate cycles with the step through 1.2, 2.4 and 3.6 MB/s: step 4 gives 1 + 4 % 3
    // = 2, hence 2.4.
    o[QStringLiteral("network")] = QJsonObject{{QStringLiteral("down_bps"), 1.2 * 1048576 * (1 + step % 3)},
                                               {QStringLiteral("up_bps"), 96.0 * 1024},
                                               {QStringLiteral("rx_bytes"), 1}, {QStringLiteral("tx_bytes"), 1}};
    o[QStringLiteral("disk_io")] = QJsonObject{{QStringLiteral("read_bps"), 3.4 * 1048576}, {QStringLiteral("write_bps"), 640.0 * 1024},
                                               {QStringLiteral("read_bytes"), 1}, {QStringLiteral("write_bytes"), 1}};
    // Step 0 keeps the recorded loads, powers and temperatures, so tests can expect exact texts
    // from it.
    if (step > 0) {
        // Both waves stay between 0 and 1, so the CPU load below moves between 0.15 and 0.50.
        // Their different periods keep the curves from running in step.
        const double wave = 0.5 + 0.5 * std::sin(step / 5.0);
        const double wave2 = 0.5 + 0.5 * std::sin(step / 3.0 + 1);
        o[QStringLiteral("cpu_usage_pct")] = 0.15 + 0.35 * wave;
        o[QStringLiteral("ecpu_usage")] = QJsonArray{1000 + 1500 * wave2, 0.2 + 0.4 * wave2};
        o[QStringLiteral("pcpu_usage")] = QJsonArray{2000 + 1800 * wave, 0.1 + 0.5 * wave};
        o[QStringLiteral("gpu_usage")] = QJsonArray{338 + 600 * wave2, 0.05 + 0.3 * wave2};
        o[QStringLiteral("cpu_power")] = 2 + 10 * wave;
        o[QStringLiteral("gpu_power")] = 0.5 + 6 * wave2;
        o[QStringLiteral("ane_power")] = 0.8 * wave;
        o[QStringLiteral("sys_power")] = 9 + 20 * wave;
        // toObject() returns a copy, so the edited object has to be stored back afterwards.
        QJsonObject temp = o[QStringLiteral("temp")].toObject();
        temp[QStringLiteral("cpu_temp_avg")] = 45 + 12 * wave;
        temp[QStringLiteral("gpu_temp_avg")] = 40 + 8 * wave2;
        o[QStringLiteral("temp")] = temp;
    }
    return "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + QJsonDocument(o).toJson();
}

void DashboardFixture::SetUp()
{
    ASSERT_NE(Application::instance(), nullptr);
    // The store outlives a test, so values left by an earlier one are cleared before anything
    // reads them.
    SettingsStore::standard().remove(MainWindowFrame::key);
    SettingsStore::standard().setBoolean(QStringLiteral("brimlo.onboardingDone"), true);
    SettingsStore::standard().remove(QStringLiteral("brimlo.intervalMs"));
    SettingsStore::standard().remove(QStringLiteral("brimlo.processesShown"));
    server.setReply(sampleReply());
    MonitorConfig config;
    config.port = server.port();
    config.bundlePath = dir.filePath(QStringLiteral("Brimlo.app"));
    config.homePath = dir.path();
    monitor = std::make_unique<SystemMonitor>(config);
    // The watcher has to be up before the manager, whose item needs it to reach a panel.
    ASSERT_TRUE(watcher.start());
    manager = std::make_unique<PanelManager>();
    manager->setup(monitor.get());
    windows = std::make_unique<WindowCoordinator>(monitor.get(), manager.get());
    // Registration goes through the event loop, so the wait has to keep that loop running.
    ASSERT_TRUE(QTest::qWaitFor([this] { return manager->isInPanel(); }, 20000));
}

void DashboardFixture::TearDown()
{
    windows.reset();
    manager.reset();
    monitor.reset();
    for (QWidget* w : QApplication::topLevelWidgets())
        w->hide();
}

void DashboardFixture::restartManager()
{
    // Settings are left alone here, unlike in SetUp(), so the new manager finds what the old one
    // stored.
    windows.reset();
    manager.reset();
    manager = std::make_unique<PanelManager>();
    manager->setup(monitor.get());
    windows = std::make_unique<WindowCoordinator>(monitor.get(), manager.get());
    ASSERT_TRUE(QTest::qWaitFor([this] { return manager->isInPanel(); }, 20000));
}

void DashboardFixture::pollOnce(int step)
{
    server.setReply(sampleReply(step));
    // Listens before the poll starts, so a quick finish is not missed.
    QSignalSpy done(monitor.get(), &SystemMonitor::pollFinished);
    monitor->poll();
    ASSERT_TRUE(done.wait(5000));
    // Lets updates queued by the new sample reach the windows before the test looks at them.
    QCoreApplication::processEvents();
}

DashboardView* DashboardFixture::view() const
{
    // Null until a dashboard window exists.
    return window() ? window()->findChild<DashboardView*>() : nullptr;
}
