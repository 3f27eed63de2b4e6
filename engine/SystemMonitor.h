#pragma once

#include "figures/Figure.h"
#include "engine/ServerSample.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ProcessWatch;
class SettingsStore;
struct Snapshot;

// Where the engine looks for things. The defaults are what the app uses;
// tests point every entry at something of their own.
struct MonitorConfig {
    quint16 port = 19191;
    QString bundlePath;             // empty: the running application's folder
    QString homePath;               // empty: the user's home directory
    SettingsStore* defaults = nullptr; // null: SettingsStore::standard()
    // The system's metrics service, which may read the CPU's energy counters a desktop
    // user may not: where its unit is installed, our server takes power figures from it.
    QString powerServiceUnit = QStringLiteral("/lib/systemd/system/brimlo-server.service");
    QString powerServiceUrl = QStringLiteral("http://127.0.0.1:9191/json");
};

// The single source of every figure Brimlo shows. Lives on the main thread;
// every published property notifies on every assignment, equal values too.
class SystemMonitor : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool serverRunning READ serverRunning NOTIFY serverRunningChanged)
    Q_PROPERTY(bool offline READ offline NOTIFY offlineChanged)
    Q_PROPERTY(qint64 intervalMs READ intervalMs WRITE setIntervalMs NOTIFY intervalMsChanged)

public:
    explicit SystemMonitor(QObject* parent = nullptr);
    explicit SystemMonitor(const MonitorConfig& config, QObject* parent = nullptr);
    ~SystemMonitor() override;

    const std::optional<ServerSample>& sample() const;
    const std::optional<QString>& serverError() const;
    bool serverRunning() const;
    // No sample for two intervals (a dead, hung or foreign server on the port), or no
    // server to start: the server's figures are withheld (sample() is none, so every
    // view shows them as missing) until the next sample. False while starting.
    bool offline() const;
    // The longest refresh interval: what a timer and the server's "-i" can carry. A
    // longer one (hand-edited, or assigned) is not a period and falls back to 1000 ms.
    static constexpr qint64 maxIntervalMs = 2147483647;

    qint64 intervalMs() const;
    // Every assignment, even of the current value, stores it and restarts the server.
    void setIntervalMs(qint64 ms);

    // Every figure as it stands now: what the views show.
    const Snapshot& snapshot() const;
    // A figure's history, each value a fraction of its full scale, oldest first, at
    // most 60; empty for a figure that keeps none.
    const QList<double>& history(Figure figure) const;

    // History series, each value 0-1, oldest first, at most 60.
    const QList<double>& cpuHistory() const;
    const QList<double>& ecpuHistory() const;
    const QList<double>& pcpuHistory() const;
    const QList<double>& gpuHistory() const;
    const QList<double>& cpuTempHistory() const;
    const QList<double>& gpuTempHistory() const;
    const QList<double>& cpuPowerHistory() const;
    const QList<double>& gpuPowerHistory() const;
    const QList<double>& anePowerHistory() const;
    const QList<double>& sysPowerHistory() const;
    const QList<double>& ramHistory() const;
    const QList<double>& netUpHistory() const;
    const QList<double>& netDownHistory() const;

    // The period the poll timer and the server use: max(intervalMs, 500).
    qint64 effectiveIntervalMs() const;
    // True while the poll timer runs.
    bool isPolling() const;
    // Fetches handed to the background and not finished yet (at most 3: a tick
    // that would exceed that is skipped).
    int fetchesInFlight() const;
    // Process id of the running server, 0 if none.
    qint64 serverPid() const;
    // The machine's processes, fetched from the same server while a view wants them.
    ProcessWatch& processes() const;

    // Engine steps, main thread only. The engine drives them itself; they are
    // public so tools and tests can run one on demand.
    void poll();
    void startPolling();

Q_SIGNALS:
    // Emitted before any published property is assigned (views rebuild on it).
    void aboutToChange();

    void sampleChanged();
    void serverErrorChanged();
    void serverRunningChanged();
    void offlineChanged();
    void intervalMsChanged();
    void cpuHistoryChanged();
    void ecpuHistoryChanged();
    void pcpuHistoryChanged();
    void gpuHistoryChanged();
    void cpuTempHistoryChanged();
    void gpuTempHistoryChanged();
    void cpuPowerHistoryChanged();
    void gpuPowerHistoryChanged();
    void anePowerHistoryChanged();
    void sysPowerHistoryChanged();
    void ramHistoryChanged();
    void netUpHistoryChanged();
    void netDownHistoryChanged();

    // After each poll's outcome has been applied, or dropped for an undecodable
    // body. Not a property: nothing is assigned by it.
    void pollFinished();
    // Once for each poll, and on going offline: what views redraw on. snapshot() and
    // history() are then up to date.
    void snapshotChanged();

private:
    template <class T>
    void publish(T& field, const T& value, void (SystemMonitor::*changed)());
    template <class T>
    void publish(T& field, T&& value, void (SystemMonitor::*changed)());
    // Tells of a new value in one history series.
    void publishSeries(int series);
    // One history series as its ring holds it, the list's storage reused.
    const QList<double>& series(int series) const;
    // The poll's outcome is applied: views are told once.
    void finishPoll();
    void applySample(ServerSample&& sample);
    void applyFetchFailure();
    void applyUndecodable();
    // (Re)starts the two-interval wait for the next sample.
    void armStaleTimer();
    void goOffline();
    void recordHistory(const ServerSample& sample);

    std::optional<QString> findServer() const;
    void startServer();
    void stopServer();
    void restartServer();

    struct State;
    State* d = nullptr;
};
