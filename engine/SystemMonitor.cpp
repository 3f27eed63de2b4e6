#include "engine/SystemMonitor.h"

#include "engine/SampleDecoder.h"
#include "engine/SampleFetch.h"
#include "engine/SystemMonitorState.h"
#include "figures/Catalogue.h"
#include "platform/events/BackgroundPool.h"
#include "platform/process/BundleInfo.h"
#include "platform/events/MainQueue.h"
#include "engine/MetricsServer.h"
#include "platform/files/SettingsStore.h"
#include "platform/files/UserFiles.h"


#include <algorithm>
#include <limits>

namespace {

// Figures are withheld once two intervals pass without a sample; the slack lets a
// server that holds each connection open still make it when a tick was skipped.
constexpr qint64 kStaleSlackMs = 250;

using Signal = void (SystemMonitor::*)();
constexpr std::array<Signal, SeriesCount> kSeriesChanged = {
    &SystemMonitor::cpuHistoryChanged,      &SystemMonitor::ecpuHistoryChanged,
    &SystemMonitor::pcpuHistoryChanged,     &SystemMonitor::gpuHistoryChanged,
    &SystemMonitor::cpuTempHistoryChanged,  &SystemMonitor::gpuTempHistoryChanged,
    &SystemMonitor::cpuPowerHistoryChanged, &SystemMonitor::gpuPowerHistoryChanged,
    &SystemMonitor::anePowerHistoryChanged, &SystemMonitor::sysPowerHistoryChanged,
    &SystemMonitor::ramHistoryChanged,      &SystemMonitor::netUpHistoryChanged,
    &SystemMonitor::netDownHistoryChanged,
};

} // namespace

SystemMonitor::SystemMonitor(QObject* parent) : SystemMonitor(MonitorConfig{}, parent) {}

SystemMonitor::SystemMonitor(const MonitorConfig& config, QObject* parent) : QObject(parent), d(new State)
{
    d->config = config;
    if (d->config.bundlePath.isEmpty())
        d->config.bundlePath = applicationBundlePath();
    if (d->config.homePath.isEmpty())
        d->config.homePath = homeDirectory();
    d->defaults = config.defaults ? config.defaults : &SettingsStore::standard();

    const qint64 stored = d->defaults->integer(QLatin1String(kIntervalKey));
    d->intervalMs = stored < 101 || stored > maxIntervalMs ? 1000 : stored;
    d->processes = std::make_unique<ProcessWatch>(d->config.port, [this] { return effectiveIntervalMs(); });
    connect(this, &SystemMonitor::intervalMsChanged, d->processes.get(), &ProcessWatch::periodChanged);

    startServer();
}

SystemMonitor::~SystemMonitor()
{
    d->alive->store(false);
    // Views may already be half gone; stop without telling anyone.
    blockSignals(true);
    stopServer();
    delete d;
}

const std::optional<ServerSample>& SystemMonitor::sample() const { return d->sample; }
const std::optional<QString>& SystemMonitor::serverError() const { return d->serverError; }
bool SystemMonitor::serverRunning() const { return d->serverRunning; }
bool SystemMonitor::offline() const { return d->offline; }
qint64 SystemMonitor::intervalMs() const { return d->intervalMs; }
qint64 SystemMonitor::effectiveIntervalMs() const { return std::clamp<qint64>(d->intervalMs, 500, maxIntervalMs); }
bool SystemMonitor::isPolling() const { return d->pollTimer.isActive(); }
int SystemMonitor::fetchesInFlight() const { return d->fetchesInFlight->load(); }
ProcessWatch& SystemMonitor::processes() const { return *d->processes; }

void SystemMonitor::setIntervalMs(qint64 ms)
{
    if (ms > maxIntervalMs)
        ms = 1000;
    publish(d->intervalMs, ms, &SystemMonitor::intervalMsChanged);
    d->defaults->setInteger(QLatin1String(kIntervalKey), ms);
    restartServer();
}

const QList<double>& SystemMonitor::cpuHistory() const { return series(CpuSeries); }
const QList<double>& SystemMonitor::ecpuHistory() const { return series(EcpuSeries); }
const QList<double>& SystemMonitor::pcpuHistory() const { return series(PcpuSeries); }
const QList<double>& SystemMonitor::gpuHistory() const { return series(GpuSeries); }
const QList<double>& SystemMonitor::cpuTempHistory() const { return series(CpuTempSeries); }
const QList<double>& SystemMonitor::gpuTempHistory() const { return series(GpuTempSeries); }
const QList<double>& SystemMonitor::cpuPowerHistory() const { return series(CpuPowerSeries); }
const QList<double>& SystemMonitor::gpuPowerHistory() const { return series(GpuPowerSeries); }
const QList<double>& SystemMonitor::anePowerHistory() const { return series(AnePowerSeries); }
const QList<double>& SystemMonitor::sysPowerHistory() const { return series(SysPowerSeries); }
const QList<double>& SystemMonitor::ramHistory() const { return series(RamSeries); }
const QList<double>& SystemMonitor::netUpHistory() const { return series(NetUpSeries); }
const QList<double>& SystemMonitor::netDownHistory() const { return series(NetDownSeries); }

void SystemMonitor::startPolling()
{
    d->pollTimer.start(static_cast<int>(effectiveIntervalMs()), this, [this] { poll(); });
    // A server that never sends a sample is offline as well; one already counting
    // down keeps its deadline.
    if (!d->staleTimer.isActive())
        armStaleTimer();
    poll();
}

void SystemMonitor::armStaleTimer()
{
    const qint64 ms = std::min<qint64>(2 * effectiveIntervalMs() + kStaleSlackMs, std::numeric_limits<int>::max());
    d->staleTimer.start(static_cast<int>(ms), [this] { goOffline(); });
}

void SystemMonitor::goOffline()
{
    d->staleTimer.stop();
    if (d->sample)
        publish(d->sample, std::optional<ServerSample>(), &SystemMonitor::sampleChanged);
    if (d->serverRunning)
        publish(d->serverRunning, false, &SystemMonitor::serverRunningChanged);
    // The start-up's own reason (not found, a refused launch, the server's last
    // words) says more than the symptom.
    if (!d->serverError) {
        const QString port = QString::number(d->config.port);
        const QString reason = d->lastReplyWasNotASample
                                   ? QStringLiteral("Port %1 answers, but not with samples.").arg(port)
                                   : QStringLiteral("No sample from %1 on port %2.").arg(MetricsServer::name()).arg(port);
        publish(d->serverError, std::optional<QString>(reason), &SystemMonitor::serverErrorChanged);
        d->errorFromServer = true;
    }
    if (!d->offline)
        publish(d->offline, true, &SystemMonitor::offlineChanged);
    if (d->relaunchWhenOffline)
        startServer();
    Q_EMIT snapshotChanged();
}

void SystemMonitor::poll()
{
    // Fetches may overlap (a server that holds the connection open answers each
    // one after 1.5 s), but a tick that finds this many still running is skipped,
    // so a stuck server never takes every thread of the pool.
    if (d->fetchesInFlight->load() >= kMaxFetchesInFlight)
        return;
    d->fetchesInFlight->fetch_add(1);
    const QPointer<SystemMonitor> self(this);
    const quint16 port = d->config.port;
    utilityPool()->start([self, port, alive = d->alive, inFlight = d->fetchesInFlight] {
        struct Done {
            std::atomic<int>& count;
            ~Done() { count.fetch_sub(1); }
        } done{*inFlight};
        if (!alive->load())
            return;
        const auto body = fetchViaSocket(port);
        if (!body) {
            runOnMain(self, [](SystemMonitor* m) { m->applyFetchFailure(); });
            return;
        }
        auto sample = decodeSample(*body);
        if (!sample) {
            runOnMain(self, [](SystemMonitor* m) { m->applyUndecodable(); });
            return;
        }
        runOnMain(self, [sample = std::move(*sample)](SystemMonitor* m) mutable {
            m->applySample(std::move(sample));
        });
    });
}

void SystemMonitor::applyFetchFailure()
{
    d->lastReplyWasNotASample = false;
    publish(d->serverRunning, false, &SystemMonitor::serverRunningChanged);
    finishPoll();
}

void SystemMonitor::applyUndecodable()
{
    d->lastReplyWasNotASample = true;
    finishPoll();
}

void SystemMonitor::applySample(ServerSample&& sample)
{
    publish(d->sample, std::optional<ServerSample>(std::move(sample)), &SystemMonitor::sampleChanged);
    d->errorFromServer = false;
    publish(d->serverError, std::optional<QString>(), &SystemMonitor::serverErrorChanged);
    publish(d->serverRunning, true, &SystemMonitor::serverRunningChanged);
    d->lastReplyWasNotASample = false;
    armStaleTimer();
    if (d->offline)
        publish(d->offline, false, &SystemMonitor::offlineChanged);
    recordHistory(*d->sample);
    finishPoll();
}

void SystemMonitor::recordHistory(const ServerSample& s)
{
    // Each against its full scale in the catalogue.
    const auto scaled = [](double value, Figure f) { return value / Catalogue::spec(f).fullScale; };
    using enum Figure;
    const double values[] = {
        scaled(s.cpuPct(), Cpu),         scaled(s.ecpuPct(), Ecpu),           scaled(s.pcpuPct(), Pcpu),
        scaled(s.gpuPct(), Gpu),         scaled(s.temp.cpuTempAvg, CpuTemp),  scaled(s.temp.gpuTempAvg, GpuTemp),
        scaled(s.cpuPower, CpuPower),    scaled(s.gpuPower, GpuPower),        scaled(s.anePower, AnePower),
        scaled(s.sysPower, SysPower),    s.ramPct() / 100,
    };
    constexpr int kRecorded = static_cast<int>(std::size(values));
    static_assert(kRecorded == NetUpSeries);
    for (int i = 0; i < kRecorded; ++i)
        d->bufs[i].push(values[i]);
    for (int i = 0; i < kRecorded; ++i)
        publishSeries(i);
    // The network against its moving scale; a first sample has no rates yet.
    if (const auto& net = s.network) {
        const double scale = d->netScale.advance(net->upBps, net->downBps);
        d->bufs[NetUpSeries].push(net->upBps / scale);
        d->bufs[NetDownSeries].push(net->downBps / scale);
        publishSeries(NetUpSeries);
        publishSeries(NetDownSeries);
    }
    // The figures only some machines have keep a history where they are measured.
    const Snapshot& snap = snapshot();
    for (const FigureSpec& row : Catalogue::all()) {
        if (!row.card)
            continue;
        if (const auto value = snap.shown(row.id)) {
            d->figureBufs[figureIndex(row.id)].push(*value / row.fullScale);
            d->figureBehind.set(figureIndex(row.id));
        }
    }
}

void SystemMonitor::publishSeries(int series)
{
    Q_EMIT aboutToChange();
    d->historyBehind.set(series);
    Q_EMIT(this->*kSeriesChanged[series])();
}

// Copied out when first read after a sample: with only the panel, nothing reads them.
const QList<double>& SystemMonitor::series(int series) const
{
    if (d->historyBehind.test(series)) {
        d->bufs[series].copyTo(d->history[series]);
        d->historyBehind.reset(series);
    }
    return d->history[series];
}

const Snapshot& SystemMonitor::snapshot() const
{
    if (d->snapshotStale) {
        d->snapshot = makeSnapshot(d->sample, machineReadingsOf(d->sample ? &*d->sample : nullptr));
        d->snapshotStale = false;
    }
    return d->snapshot;
}

const QList<double>& SystemMonitor::history(Figure figure) const
{
    static const QList<double> none;
    switch (figure) {
    case Figure::Cpu: return series(CpuSeries);
    case Figure::Ecpu: return series(EcpuSeries);
    case Figure::Pcpu: return series(PcpuSeries);
    case Figure::Gpu: return series(GpuSeries);
    case Figure::CpuTemp: return series(CpuTempSeries);
    case Figure::GpuTemp: return series(GpuTempSeries);
    case Figure::CpuPower: return series(CpuPowerSeries);
    case Figure::GpuPower: return series(GpuPowerSeries);
    case Figure::AnePower: return series(AnePowerSeries);
    case Figure::SysPower: return series(SysPowerSeries);
    case Figure::Ram: return series(RamSeries);
    case Figure::NetUp: return series(NetUpSeries);
    case Figure::NetDown: return series(NetDownSeries);
    default: break;
    }
    if (!Catalogue::spec(figure).card)
        return none;
    const std::size_t i = figureIndex(figure);
    if (d->figureBehind.test(i)) {
        d->figureBufs[i].copyTo(d->figureHistory[i]);
        d->figureBehind.reset(i);
    }
    return d->figureHistory[i];
}

void SystemMonitor::finishPoll()
{
    Q_EMIT snapshotChanged();
    Q_EMIT pollFinished();
}

