#pragma once

// Private to SystemMonitor's own files.

#include "engine/HistoryBuf.h"
#include "engine/NetworkScale.h"
#include "engine/ProcessWatch.h"
#include "engine/Snapshot.h"
#include "engine/SystemMonitor.h"
#include "platform/session/ChildProcess.h"
#include "platform/events/Clock.h"
#include "platform/events/RepeatingTimer.h"


#include <array>
#include <bitset>
#include <atomic>
#include <memory>
#include <utility>

// The history series, in the order they are recorded and published.
enum Series : int {
    CpuSeries,
    EcpuSeries,
    PcpuSeries,
    GpuSeries,
    CpuTempSeries,
    GpuTempSeries,
    CpuPowerSeries,
    GpuPowerSeries,
    AnePowerSeries,
    SysPowerSeries,
    RamSeries,
    NetUpSeries,
    NetDownSeries,
    SeriesCount
};

struct SystemMonitor::State {
    MonitorConfig config;
    SettingsStore* defaults = nullptr;

    std::optional<ServerSample> sample;
    std::optional<QString> serverError;
    // serverError tells what the server did (its last error line, or its silence),
    // not how starting it went: a relaunch keeps it until a sample comes.
    bool errorFromServer = false;
    // Our server ended while another one (another Brimlo's) serves the port: ours
    // starts again once that one goes quiet.
    bool relaunchWhenOffline = false;
    bool serverRunning = false;
    bool offline = false;
    // How the polls since the last sample ended, for the offline reason.
    bool lastReplyWasNotASample = false;
    std::array<QList<double>, SeriesCount> history;
    std::bitset<SeriesCount> historyBehind; // history the ring has moved past
    std::array<HistoryBuf, SeriesCount> bufs;
    // The fourth row's figures, by figure: kept only for those, where measured.
    std::array<HistoryBuf, kFigureCount> figureBufs;
    mutable std::array<QList<double>, kFigureCount> figureHistory;
    mutable std::bitset<kFigureCount> figureBehind;
    NetworkScale netScale;
    qint64 intervalMs = 1000;
    // Made again on the first read after a change.
    Snapshot snapshot;
    bool snapshotStale = true;

    std::unique_ptr<ChildProcess> serverProcess;
    std::unique_ptr<ProcessWatch> processes;
    RepeatingTimer pollTimer;
    // Runs out two intervals after the last sample: its figures are then withheld.
    ClockTimer staleTimer{Qt::CoarseTimer};
    // Lets background fetches skip their work once the monitor is gone.
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    // Fetches submitted and not yet finished.
    std::shared_ptr<std::atomic<int>> fetchesInFlight = std::make_shared<std::atomic<int>>(0);
};

template <class T>
void SystemMonitor::publish(T& field, const T& value, void (SystemMonitor::*changed)())
{
    Q_EMIT aboutToChange();
    d->snapshotStale = true;
    field = value;
    Q_EMIT(this->*changed)();
}

template <class T>
void SystemMonitor::publish(T& field, T&& value, void (SystemMonitor::*changed)())
{
    Q_EMIT aboutToChange();
    d->snapshotStale = true;
    field = std::move(value);
    Q_EMIT(this->*changed)();
}

inline constexpr char kIntervalKey[] = "brimlo.intervalMs";
// Enough for a server that holds each connection open 1.5 s at the shortest period.
inline constexpr int kMaxFetchesInFlight = 3;
