#include "monitor/SystemMonitor.h"

// Placeholder until the engine lands: a monitor that never gets a sample.
struct SystemMonitor::State {
    MonitorConfig config;
    std::optional<MacmonOutput> macmon;
    std::optional<QString> macmonError;
    QList<double> empty;
    qint64 intervalMs = 1000;
};

SystemMonitor::SystemMonitor(QObject* parent) : SystemMonitor(MonitorConfig{}, parent) {}

SystemMonitor::SystemMonitor(const MonitorConfig& config, QObject* parent) : QObject(parent), d(new State)
{
    d->config = config;
}

SystemMonitor::~SystemMonitor()
{
    delete d;
}

const std::optional<MacmonOutput>& SystemMonitor::macmon() const { return d->macmon; }
const std::optional<QString>& SystemMonitor::macmonError() const { return d->macmonError; }
bool SystemMonitor::macmonRunning() const { return false; }
double SystemMonitor::batteryLevel() const { return 0; }
bool SystemMonitor::isOnBattery() const { return false; }
bool SystemMonitor::isCharging() const { return false; }
double SystemMonitor::diskFreeGB() const { return 0; }
double SystemMonitor::diskTotalGB() const { return 0; }
double SystemMonitor::networkUpBps() const { return 0; }
double SystemMonitor::networkDownBps() const { return 0; }
qint64 SystemMonitor::intervalMs() const { return d->intervalMs; }
void SystemMonitor::setIntervalMs(qint64 ms)
{
    d->intervalMs = ms;
    Q_EMIT intervalMsChanged();
}

const QList<double>& SystemMonitor::cpuHistory() const { return d->empty; }
const QList<double>& SystemMonitor::ecpuHistory() const { return d->empty; }
const QList<double>& SystemMonitor::pcpuHistory() const { return d->empty; }
const QList<double>& SystemMonitor::gpuHistory() const { return d->empty; }
const QList<double>& SystemMonitor::cpuTempHistory() const { return d->empty; }
const QList<double>& SystemMonitor::gpuTempHistory() const { return d->empty; }
const QList<double>& SystemMonitor::cpuPowerHistory() const { return d->empty; }
const QList<double>& SystemMonitor::gpuPowerHistory() const { return d->empty; }
const QList<double>& SystemMonitor::anePowerHistory() const { return d->empty; }
const QList<double>& SystemMonitor::sysPowerHistory() const { return d->empty; }
const QList<double>& SystemMonitor::ramHistory() const { return d->empty; }
const QList<double>& SystemMonitor::netUpHistory() const { return d->empty; }
const QList<double>& SystemMonitor::netDownHistory() const { return d->empty; }
