/*
 * Polls the metrics server on the configured port and publishes its samples, along with network,
 * battery and disk figures, through change signals. A tick hands the fetch and decoding to a pool
 * thread; the outcome returns to the main thread, where one of three apply methods updates the
 * state and ends in finishPoll(). A stale timer, re-armed by each good sample, takes the monitor
 * offline when samples stop. Battery and disk run on a slower timer of their own. History points
 * go into ring buffers and are copied out only when read.
 */
#include "monitor/SystemMonitor.h"

#include "monitor/MacmonDecoder.h"
#include "monitor/MacmonFetch.h"
#include "monitor/SystemMonitorState.h"
#include "figures/Catalogue.h"
#include "platform/BackgroundPool.h"
#include "platform/BundleInfo.h"
#include "platform/MainQueue.h"
#include "platform/MetricsServer.h"
#include "platform/system/NetworkCounters.h"
#include "platform/system/PowerSource.h"
#include "platform/system/SystemUptime.h"
#include "platform/UserDefaults.h"
#include "platform/UserFiles.h"
#include "platform/system/VolumeSpace.h"


#include <algorithm>
#include <limits>

namespace {

constexpr int kAuxPeriodMs = 5000;
// A battery and disk refresh due this soon runs with the poll tick instead, so the
// two timers share one wake-up; the refresh is then at most this much early.
constexpr int kAuxAlignMs = 500;
// Figures are withheld once two intervals pass without a sample; the slack lets a
// server that holds each connection open still make it when a tick was skipped.
constexpr qint64 kStaleSlackMs = 250;

using Signal = void (SystemMonitor::*)();
// publishSeries() looks the signal up by series number, so the order here must match that
// numbering.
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
    // Needed before fetchDisk() below, which asks for the volume holding this path.
    if (d->config.homePath.isEmpty())
        d->config.homePath = homeDirectory();
    d->defaults = config.defaults ? config.defaults : &UserDefaults::standard();
    if (!d->config.clock)
        d->config.clock = systemUptimeSeconds;
    d->netCounters = std::make_unique<NetworkCounterFile>(d->config.procRoot);

    const qint64 stored = d->defaults->integer(QLatin1String(kIntervalKey));
    // A stored interval outside 101..maxIntervalMs, such as 0, starts as 1000.
    d->intervalMs = stored < 101 || stored > maxIntervalMs ? 1000 : stored;

    startMacmon();
    // Read once right away, since the timer first fires a full kAuxPeriodMs later.
    fetchBattery();
    fetchDisk();
    startAuxTimer();
}

void SystemMonitor::startAuxTimer()
{
    d->auxTimer.start(kAuxPeriodMs, this, [this] {
        fetchBattery();
        fetchDisk();
    });
}

void SystemMonitor::pollTick()
{
    poll();
    // With 400 ms left the refresh runs now and the timer starts over with its full period; with
    // 600 ms left it waits for its own timeout.
    const int auxDueMs = d->auxTimer.remainingMs();
    if (auxDueMs >= 0 && auxDueMs <= kAuxAlignMs) {
        fetchBattery();
        fetchDisk();
        startAuxTimer();
    }
}

SystemMonitor::~SystemMonitor()
{
    // Jobs still waiting in the pool check this flag through their own captured pointer, not
    // through d, and leave before fetching. It is cleared first, and d goes last because stopping
    // still needs it.
    d->alive->store(false);
    // Views may already be half gone; stop without telling anyone.
    blockSignals(true);
    stopMacmon();
    delete d;
}

const std::optional<MacmonOutput>& SystemMonitor::macmon() const { return d->macmon; }
const std::optional<QString>& SystemMonitor::macmonError() const { return d->macmonError; }
bool SystemMonitor::macmonRunning() const { return d->macmonRunning; }
bool SystemMonitor::offline() const { return d->offline; }
double SystemMonitor::batteryLevel() const { return d->batteryLevel; }
bool SystemMonitor::isOnBattery() const { return d->isOnBattery; }
bool SystemMonitor::isCharging() const { return d->isCharging; }
bool SystemMonitor::hasBattery() const { return d->hasBattery; }
double SystemMonitor::diskFreeGB() const { return d->diskFreeGB; }
double SystemMonitor::diskTotalGB() const { return d->diskTotalGB; }
double SystemMonitor::networkUpBps() const { return d->networkUpBps; }
double SystemMonitor::networkDownBps() const { return d->networkDownBps; }
qint64 SystemMonitor::intervalMs() const { return d->intervalMs; }
// The timers use this value, not the chosen one: an interval of 200 is reported by intervalMs() as
// 200 but polled every 500 ms.
qint64 SystemMonitor::effectiveIntervalMs() const { return std::clamp<qint64>(d->intervalMs, 500, maxIntervalMs); }
bool SystemMonitor::isPolling() const { return d->pollTimer.isActive(); }
// Counts jobs queued in the pool as well as running ones, since poll() adds to it before the
// start.
int SystemMonitor::fetchesInFlight() const { return d->fetchesInFlight->load(); }

void SystemMonitor::setIntervalMs(qint64 ms)
{
    // Too large an interval falls back to 1000 instead of being capped at the maximum. Small ones
    // are stored as given and raised to 500 by effectiveIntervalMs().
    if (ms > maxIntervalMs)
        ms = 1000;
    publish(d->intervalMs, ms, &SystemMonitor::intervalMsChanged);
    d->defaults->setInteger(QLatin1String(kIntervalKey), ms);
    restartMacmon();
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
    d->pollTimer.start(static_cast<int>(effectiveIntervalMs()), this, [this] { pollTick(); });
    // A server that never sends a sample is offline as well; one already counting
    // down keeps its deadline.
    if (!d->staleTimer.isActive())
        armStaleTimer();
    // The first fetch goes out now instead of one interval later.
    poll();
}

void SystemMonitor::armStaleTimer()
{
    // An interval of 1000 gives a deadline of 2250 ms. The sum is done in 64 bits and capped
    // because the timer takes an int, which a doubled long interval could overflow.
    const qint64 ms = std::min<qint64>(2 * effectiveIntervalMs() + kStaleSlackMs, std::numeric_limits<int>::max());
    d->staleTimer.start(static_cast<int>(ms), [this] { goOffline(); });
}

// Runs when the stale timer expires. Until then failed polls leave the last sample in place; here
// it is dropped, so old figures are not shown as current.
void SystemMonitor::goOffline()
{
    d->staleTimer.stop();
    if (d->macmon)
        publish(d->macmon, std::optional<MacmonOutput>(), &SystemMonitor::macmonChanged);
    if (d->macmonRunning)
        publish(d->macmonRunning, false, &SystemMonitor::macmonRunningChanged);
    // The start-up's own reason (not found, a refused launch, the server's last
    // words) says more than the symptom.
    if (!d->macmonError) {
        const QString port = QString::number(d->config.port);
        // The last reply decides the wording: applyUndecodable() sets the flag, while a failed
        // fetch or a good sample clears it.
        const QString reason = d->lastReplyWasNotASample
                                   ? QStringLiteral("Port %1 answers, but not with samples.").arg(port)
                                   : QStringLiteral("No sample from %1 on port %2.").arg(MetricsServer::name()).arg(port);
        publish(d->macmonError, std::optional<QString>(reason), &SystemMonitor::macmonErrorChanged);
        // Marks the message as composed here from the server's silence, as opposed to a start-up
        // reason; the next good sample clears the mark.
        d->errorFromServer = true;
    }
    if (!d->offline)
        publish(d->offline, true, &SystemMonitor::offlineChanged);
    if (d->relaunchWhenOffline)
        startMacmon();
    Q_EMIT snapshotChanged();
}

void SystemMonitor::poll()
{
    // Fetches may overlap (a server that holds the connection open answers each
    // one after 1.5 s), but a tick that finds this many still running is skipped,
    // so a stuck server never takes every thread of the pool.
    if (d->fetchesInFlight->load() >= kMaxFetchesInFlight)
        return;
    // Raised before the job is queued, so jobs the pool has not begun yet count toward the limit
    // too.
    d->fetchesInFlight->fetch_add(1);
    // The job must not touch this, which may be destroyed while it runs; it carries the guarded
    // pointer only to pass it to runOnMain().
    const QPointer<SystemMonitor> self(this);
    const quint16 port = d->config.port;
    utilityPool()->start([self, port, alive = d->alive, inFlight = d->fetchesInFlight] {
        // Lowers the count on each way out of the job, the early returns included. A missed
        // decrement would use up a slot for good, and after kMaxFetchesInFlight of them polling
        // would stop.
        struct Done {
            std::atomic<int>& count;
            ~Done() { count.fetch_sub(1); }
        } done{*inFlight};
        // A job that waited in the queue until after the destructor ends here without opening a
        // connection.
        if (!alive->load())
            return;
        const auto body = fetchViaSocket(port);
        if (!body) {
            runOnMain(self, [](SystemMonitor* m) { m->applyFetchFailure(); });
            return;
        }
        auto sample = decodeMacmonOutput(*body);
        if (!sample) {
            runOnMain(self, [](SystemMonitor* m) { m->applyUndecodable(); });
            return;
        }
        // The lambda is mutable so that its captured sample can be moved on instead of copied.
        runOnMain(self, [sample = std::move(*sample)](SystemMonitor* m) mutable {
            m->applySample(std::move(sample));
        });
    });
}

// A single failure neither drops the last sample nor touches the stale timer, so a brief gap keeps
// the figures until the deadline passes.
void SystemMonitor::applyFetchFailure()
{
    d->lastReplyWasNotASample = false;
    publish(d->macmonRunning, false, &SystemMonitor::macmonRunningChanged);
    // Offline, the network rates no longer wait for samples to be measured.
    if (d->offline)
        updateNetwork();
    finishPoll();
}

void SystemMonitor::applyUndecodable()
{
    // Something did answer, so macmonRunning stays as it was. The stale timer is not re-armed
    // either: undecodable replies alone still lead to offline.
    d->lastReplyWasNotASample = true;
    if (d->offline)
        updateNetwork();
    finishPoll();
}

void SystemMonitor::applySample(MacmonOutput&& sample)
{
    publish(d->macmon, std::optional<MacmonOutput>(std::move(sample)), &SystemMonitor::macmonChanged);
    d->errorFromServer = false;
    publish(d->macmonError, std::optional<QString>(), &SystemMonitor::macmonErrorChanged);
    publish(d->macmonRunning, true, &SystemMonitor::macmonRunningChanged);
    d->lastReplyWasNotASample = false;
    // Only a decoded sample pushes the deadline back.
    armStaleTimer();
    if (d->offline)
        publish(d->offline, false, &SystemMonitor::offlineChanged);
    // Reads the stored copy, because the parameter was moved from above.
    recordHistory(*d->macmon);
    updateNetwork();
    finishPoll();
}

void SystemMonitor::recordHistory(const MacmonOutput& s)
{
    // Each value is divided by its full scale to fit the buffers' 0..1 range: a cpuPower of 15 is
    // stored as 0.5, and one of 45 gives 1.5, which push() clamps to 1. The position in this array
    // is the series number.
    const double values[] = {
        s.cpuPct() / 100,        s.ecpuPct() / 100,       s.pcpuPct() / 100, s.gpuPct() / 100,
        s.temp.cpuTempAvg / 100, s.temp.gpuTempAvg / 100, s.cpuPower / 30,   s.gpuPower / 20,
        s.anePower / 8,          s.sysPower / 65,         s.ramPct() / 100,
    };
    constexpr int kRecorded = static_cast<int>(std::size(values));
    // The values must fill exactly the series before NetUpSeries; the two network series are
    // pushed by updateNetwork() instead.
    static_assert(kRecorded == NetUpSeries);
    for (int i = 0; i < kRecorded; ++i)
        d->bufs[i].push(values[i]);
    for (int i = 0; i < kRecorded; ++i)
        publishSeries(i);
    // The figures only some machines have keep a history where they are measured.
    const Snapshot& snap = snapshot();
    constexpr std::pair<Figure, int> kExtras[] = {
        {Figure::FanSpeed, FanSeries}, {Figure::DiskRead, DiskReadSeries}, {Figure::DiskWrite, DiskWriteSeries}};
    for (const auto& [figure, index] : kExtras) {
        // A figure the snapshot does not show adds no point, so these histories can be shorter
        // than the others.
        if (const auto value = snap.shown(figure)) {
            d->bufs[index].push(*value / Catalogue::spec(figure).fullScale);
            // These series send no signal of their own; snapshotChanged() from finishPoll()
            // follows.
            d->historyBehind.set(index);
        }
    }
}

void SystemMonitor::publishSeries(int series)
{
    Q_EMIT aboutToChange();
    // Marked before the signal, so a slot that reads the history at once gets the new points and
    // not the cached list.
    d->historyBehind.set(series);
    Q_EMIT(this->*kSeriesChanged[series])();
}

// Copied out when first read after a sample: with only the panel, nothing reads them.
const QList<double>& SystemMonitor::series(int series) const
{
    // Callers get a reference to the cached list, whose contents are replaced by the first read
    // after new points arrive. Take a copy to keep a fixed set.
    if (d->historyBehind.test(series)) {
        d->bufs[series].copyTo(d->history[series]);
        d->historyBehind.reset(series);
    }
    return d->history[series];
}

const Snapshot& SystemMonitor::snapshot() const
{
    if (d->snapshotStale) {
        // The initialisers are positional, with download before upload; swapping two doubles here
        // would compile and silently exchange the figures.
        const MachineReadings machine{d->hasBattery, d->batteryLevel, d->isOnBattery, d->isCharging,
                                      d->diskFreeGB, d->diskTotalGB,  d->networkDownBps, d->networkUpBps};
        d->snapshot = makeSnapshot(d->macmon, machine);
        d->snapshotStale = false;
    }
    return d->snapshot;
}

const QList<double>& SystemMonitor::history(Figure figure) const
{
    // Static, so that the reference returned for a figure without a history stays valid.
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
    case Figure::FanSpeed: return series(FanSeries);
    case Figure::DiskRead: return series(DiskReadSeries);
    case Figure::DiskWrite: return series(DiskWriteSeries);
    default: return none;
    }
}

void SystemMonitor::finishPoll()
{
    // Sent after failed and undecodable polls as well as good ones, but not for a tick that poll()
    // skipped.
    Q_EMIT snapshotChanged();
    Q_EMIT pollFinished();
}

void SystemMonitor::updateNetwork()
{
    // An unreadable file leaves the base as it was: the next rate covers both intervals.
    if (!d->netCounters->read(d->netReading))
        return;
    const auto rate = advanceNetworkRate(d->net, d->netReading, d->config.clock());
    // Without a rate, as on the first reading, the published rates stay as they were and the
    // histories gain no point.
    if (!rate)
        return;
    publish(d->networkUpBps, rate->upBps, &SystemMonitor::networkUpBpsChanged);
    publish(d->networkDownBps, rate->downBps, &SystemMonitor::networkDownBpsChanged);
    // The ratio is stored, not the rate, so earlier points keep the scale that applied when they
    // were taken even if the peak moves later.
    d->bufs[NetUpSeries].push(rate->upRatio);
    d->bufs[NetDownSeries].push(rate->downRatio);
    publishSeries(NetUpSeries);
    publishSeries(NetDownSeries);
}

void SystemMonitor::fetchBattery()
{
    const auto source = firstPowerSource(d->config.sysRoot);
    publish(d->hasBattery, source.has_value(), &SystemMonitor::hasBatteryChanged);
    // With no power source the battery figures are reset, so none linger from a source that has
    // gone.
    if (!source) {
        publish(d->batteryLevel, 0.0, &SystemMonitor::batteryLevelChanged);
        publish(d->isOnBattery, false, &SystemMonitor::isOnBatteryChanged);
        publish(d->isCharging, false, &SystemMonitor::isChargingChanged);
        Q_EMIT snapshotChanged();
        return;
    }
    // A reading that lacks either capacity keeps the previous level, and a maximum of zero is not
    // divided by. For example, 4000 of 5000 gives 80.
    if (source->currentCapacity && source->maxCapacity && *source->maxCapacity > 0) {
        const double level = static_cast<double>(*source->currentCapacity) / *source->maxCapacity * 100;
        publish(d->batteryLevel, level, &SystemMonitor::batteryLevelChanged);
    }
    // A missing state keeps the last known one, whereas a missing charging flag below counts as
    // not charging.
    if (source->powerSourceState) {
        const bool onBattery = *source->powerSourceState == QLatin1String("Battery Power");
        publish(d->isOnBattery, onBattery, &SystemMonitor::isOnBatteryChanged);
    }
    publish(d->isCharging, source->isCharging.value_or(false), &SystemMonitor::isChargingChanged);
    Q_EMIT snapshotChanged();
}

void SystemMonitor::fetchDisk()
{
    const auto space = volumeSpace(d->config.homePath);
    // A failed query keeps the last disk figures and sends no signal.
    if (!space)
        return;
    publish(d->diskFreeGB, static_cast<double>(space->freeBytes) / bytesPerGiB, &SystemMonitor::diskFreeGBChanged);
    publish(d->diskTotalGB, static_cast<double>(space->totalBytes) / bytesPerGiB, &SystemMonitor::diskTotalGBChanged);
    Q_EMIT snapshotChanged();
}
