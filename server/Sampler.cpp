/*
 * Turns kernel files and sensor readings into samples. read() collects raw values, first running
 * discover() when the hardware's description in src_ is absent, old or marked stale. take() calls
 * read(), measures its counters against those kept from the previous take, then moves that base
 * forward; prime() sets the first base. The lists in a Reading run parallel to those in src_, so a
 * Reading has to be used before the next discovery replaces them.
 */
#include "server/Sampler.h"

#include "server/readers/CpuInfo.h"
#include "server/readers/Files.h"
#include "server/readers/MemInfo.h"
#include "server/readers/SocInfo.h"

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace server {
namespace {

// A failed reading asks for a rediscovery, but not sooner than this after the last one; a sensor
// that stays unreadable would otherwise cause a discovery on every read.
constexpr double kRetryAfterFailureSeconds = 1.0;
// The other server answers on loopback at once; a stalled one must not hold every sample.
constexpr int kRemotePowerTimeoutMs = 200;
// The CPUs' own files are looked at again this many rediscoveries apart.
constexpr double kCpuRediscoverFactor = 10.0;

// The result holds CPU numbers in ascending order, gaps left out: present = {1, 0, 1} gives {0,
// 2}. The fixed order lets discover() compare two sets with a plain !=.
std::vector<int> presentCpus(const ProcStat& stat)
{
    std::vector<int> cpus;
    for (std::size_t i = 0; i < stat.present.size(); ++i)
        if (stat.present[i]) cpus.push_back(static_cast<int>(i));
    return cpus;
}

// Saturates instead of wrapping: 300 cores become 255, where a bare cast would give 44.
std::uint8_t clampU8(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

// Ticks are summed before the ratio is taken. A CPU missing from either reading is skipped, since
// it has no pair of counters to subtract.
double clusterUsage(const std::vector<int>& cpus, const ProcStat& before, const ProcStat& after)
{
    TickDelta sum;
    for (int cpu : cpus) {
        const auto i = static_cast<std::size_t>(cpu);
        if (i < before.present.size() && i < after.present.size() && before.present[i] && after.present[i])
            sum += tickDelta(before.cpus[i], after.cpus[i]);
    }
    return usageRatio(sum);
}

double mean(const std::vector<double>& values)
{
    if (values.empty()) return 0.0;
    double sum = 0;
    for (double v : values)
        sum += v;
    return sum / static_cast<double>(values.size());
}

// The mean of the readings there are; none when there is not one.
std::optional<double> meanOf(const std::vector<std::optional<double>>& readings)
{
    // Failed sensors are dropped, not counted as 0: 40, none and 60 give 50.
    std::vector<double> values;
    for (const auto& v : readings)
        if (v) values.push_back(*v);
    if (values.empty()) return std::nullopt;
    return mean(values);
}

} // namespace

// The paths are built from roots_, as the parameter has been moved from by then. Members are
// initialised in declaration order, so roots_ must be declared ahead of everything built from it.
Sampler::Sampler(Roots roots, double rediscoverSeconds)
    : roots_(std::move(roots)),
      statPath_(roots_.proc + "/stat"),
      meminfoPath_(roots_.proc + "/meminfo"),
      cpuinfoPath_(roots_.proc + "/cpuinfo"),
      diskstatsPath_(roots_.proc + "/diskstats"),
      rediscoverSeconds_(rediscoverSeconds),
      drmClients_(roots_.proc),
      nvml_(roots_.nvmlLibrary),
      netDevPath_(roots_.proc + "/net/dev")
{}

ProcStat Sampler::readStat()
{
    const auto text = files_.read(statPath_);
    return text ? parseProcStat(*text) : ProcStat{};
}

// Fills a local Sources and replaces src_ only at the end, because steps on the way still consult
// the old one: its CPU part, its GPUs, its battery folder and the home volume's medium.
void Sampler::discover(double now, const ProcStat& stat, const MemInfo& mem)
{
    Sources s;
    std::vector<int> cpus = presentCpus(stat);
    // With rediscovery every 30 s the CPU part is renewed after 300 s, or at once when the set of
    // CPUs changed, a clock could not be read, or the time went backwards.
    if (!discovered_ || cpuStale_ || cpus != discoveredCpus_ ||
        now - cpuDiscoveredAt_ >= kCpuRediscoverFactor * rediscoverSeconds_ || now < cpuDiscoveredAt_) {
        s.policies = discoverFreqPolicies(roots_);
        s.topology = discoverTopology(roots_, cpus, s.policies);
        s.cpuinfo = parseCpuInfo(files_.read(cpuinfoPath_).value_or(""));
        discoveredCpus_ = std::move(cpus);
        cpuDiscoveredAt_ = now;
        cpuStale_ = false;
    } else {
        // These moves empty the CPU part of src_ until the assignment at the end, so nothing in
        // between may read it.
        s.policies = std::move(src_.policies);
        s.topology = std::move(src_.topology);
        s.cpuinfo = std::move(src_.cpuinfo);
    }
    const auto temps = discoverTempInputs(roots_);
    s.cpuTemps = pickCpuTemps(temps);
    s.gpuTemps = pickGpuTemps(temps);
    s.energy = discoverEnergyCounters(roots_);
    s.hwmonEnergy = discoverHwmonEnergy(roots_);
    s.battery = discoverBattery(roots_);
    // No battery counts as an empty folder name, so one that appears or disappears is a change
    // too, just like a swap.
    const auto dirOf = [](const std::optional<Battery>& b) { return b ? b->dir : std::string(); };
    if (discovered_ && dirOf(s.battery) != dirOf(src_.battery)) {
        slow_.due = true;
        slow_.charge.reset(); // another battery's level says nothing of this one
    }
    s.gpus = discoverGpus(roots_, &src_.gpus);
    s.npu = discoverNpu(roots_);
    nvml_.retry();
    s.homeMedium = homeMedium();
    s.fans = discoverFans(roots_);
    s.disks = discoverDisks(roots_, files_.read(diskstatsPath_).value_or(""));

    // Names and installed memory are kept across discoveries and looked up again only when the
    // memory total changes. Core counts and clock steps are filled in below each time, from the
    // current topology.
    if (!fixedSoc_ || fixedSocMemTotal_ != mem.ramTotal) {
        SocInfo fixed;
        fixed.chipName = readChipName(roots_, s.cpuinfo.modelName);
        fixed.macModel = readMachineModel(roots_);
        fixed.memoryGb = readInstalledMemoryGb(roots_, mem.ramTotal);
        fixedSoc_ = std::move(fixed);
        fixedSocMemTotal_ = mem.ramTotal;
    }
    s.soc = *fixedSoc_;
    s.soc.ecpuCores = clampU8(s.topology.efficiency.cores);
    s.soc.pcpuCores = clampU8(s.topology.performance.cores);
    s.soc.ecpuFreqs = s.topology.efficiency.stepsMHz;
    s.soc.pcpuFreqs = s.topology.performance.stepsMHz;

    src_ = std::move(s);
    // Clearing stale_ here lets the reads that follow set it again, so a lasting failure leads to
    // another discovery once the retry delay has passed.
    discoveredAt_ = now;
    discovered_ = true;
    stale_ = false;
}

// Looks the medium up only when the home folder's device number changes, and otherwise returns the
// one in src_, so it must run before src_ is replaced. A failed stat forgets the device, which
// forces a fresh lookup once it works again.
StorageMedium Sampler::homeMedium()
{
    struct stat st {};
    if (::stat(roots_.home.c_str(), &st) != 0) {
        homeDev_.reset();
        return StorageMedium::Unknown;
    }
    if (homeDev_ == st.st_dev) return src_.homeMedium;
    homeDev_ = st.st_dev;
    return storageMediumOfNode(blockDeviceNodeOf(::major(st.st_dev), ::minor(st.st_dev), roots_));
}

// src_.battery must be set; callers check it first.
std::optional<std::string> Sampler::batteryStatus()
{
    auto status = readTrimmed(src_.battery->dir + "status");
    if (!status) stale_ = true;
    return status;
}

// The caller decides whether the read is due. The last charge is handed in as the earlier state,
// and slow_.at moves even if a read fails, so a failure waits for the next due time.
void Sampler::readSlow(double now, bool due, const std::optional<std::string>& status)
{
    if (!due) return;
    slow_.charge = src_.battery ? std::optional(readBatteryCharge(*src_.battery, status, slow_.charge))
                                : std::nullopt;
    slow_.home = volumeSpace(roots_.home);
    slow_.read = true;
    slow_.due = false;
    slow_.at = now;
}

// The stat reading comes first because discover() needs the CPU set, and discovery precedes the
// rest because src_ names what to read.
void Sampler::prime(double now)
{
    prevStat_ = readStat();
    discover(now, prevStat_, parseMemInfo(files_.read(meminfoPath_).value_or("")));
    prevEnergy_.clear();
    for (const EnergyCounter& c : src_.energy)
        if (auto v = readU64(c.path)) prevEnergy_[c.path] = *v;
    Reading r;
    r.time = now;
    // A counter that could not be read still gets an empty entry, which keeps the indices equal to
    // those of src_.energy.
    for (const EnergyCounter& c : src_.energy)
        r.energy.push_back(prevEnergy_.count(c.path) ? std::optional(prevEnergy_[c.path]) : std::nullopt);
    readGpus(r);
    gpuMeter_.measure(gpuLook(src_, r), now);
    diskTotals_.add(src_.disks, parseDiskStats(files_.read(diskstatsPath_).value_or(""), src_.disks));
    prevTime_ = now;
    prevNet_ = readNetDev(files_, netDevPath_);
    if (prevNet_) netTotals_.add(*prevNet_);
    prevNetTime_ = now;
    readSlow(now, true, src_.battery ? batteryStatus() : std::nullopt);
}

// Policy clocks are preferred; cpuinfo is consulted only for a cluster in which no CPU got one. A
// cluster's clock is the mean over its CPUs with a figure, or none.
void Sampler::readClocks(Reading& r)
{
    // Current clock per CPU: the policy's scaling_cur_freq, else cpuinfo's "cpu MHz".
    std::map<int, double> mhz;
    for (const FreqPolicy& p : src_.policies) {
        const auto khz = readU64(p.curFreqPath);
        if (!khz) {
            // cpuStale_ makes the next discovery renew the CPU part as well; stale_ alone would
            // let it carry over the same policies.
            stale_ = cpuStale_ = true;
            continue;
        }
        for (int cpu : p.cpus)
            mhz[cpu] = static_cast<double>(*khz) / 1000.0;
    }
    // Starts out true when reading cpuinfo again would gain nothing: it listed no clocks, or they
    // do not change. Otherwise the file is read at most once for both clusters.
    bool cpuinfoFresh = src_.cpuinfo.mhz.empty() || src_.cpuinfo.mhzIsStatic;
    const CpuInfo* cpuinfo = &src_.cpuinfo;
    auto clusterFreq = [&](const Cluster& c) -> std::optional<double> {
        std::vector<double> values;
        for (int cpu : c.cpus)
            if (auto it = mhz.find(cpu); it != mhz.end()) values.push_back(it->second);
        if (values.empty() && !c.cpus.empty()) {
            if (!cpuinfoFresh) {
                src_.cpuinfo = parseCpuInfo(files_.read(cpuinfoPath_).value_or(""));
                cpuinfoFresh = true;
            }
            for (int cpu : c.cpus)
                if (static_cast<std::size_t>(cpu) < cpuinfo->mhz.size() && cpuinfo->mhz[cpu] > 0)
                    values.push_back(cpuinfo->mhz[cpu]);
        }
        if (values.empty()) return std::nullopt;
        return mean(values);
    };
    r.ecpuMHz = clusterFreq(src_.topology.efficiency);
    r.pcpuMHz = clusterFreq(src_.topology.performance);
}

// Gives one entry per input, in the same order. An input that reads but that celsius() turns down
// yields none without asking for a rediscovery.
std::vector<std::optional<double>> Sampler::readTemps(const std::vector<TempInput>& inputs)
{
    std::vector<std::optional<double>> values;
    values.reserve(inputs.size());
    for (const TempInput& in : inputs) {
        const auto milli = readI64(in.path);
        if (!milli) stale_ = true;
        values.push_back(milli ? celsius(*milli) : std::nullopt);
    }
    return values;
}

std::optional<std::uint64_t> Sampler::readCounter(const std::string& path)
{
    auto v = readU64(path);
    if (!v) stale_ = true;
    return v;
}

// Leaves prevStat_, prevEnergy_, prevNet_ and prevTime_ alone; take() moves them, so a read
// between two samples does not shorten the next one's window.
Reading Sampler::read(double now)
{
    Reading r;
    r.time = now;
    // These two come before the discovery, which needs them, and all other readings after it, as
    // they follow the lists in src_.
    r.stat = readStat();
    r.mem = parseMemInfo(files_.read(meminfoPath_).value_or(""));
    const double age = now - discoveredAt_;
    if (!discovered_ || age >= rediscoverSeconds_ || (stale_ && age >= kRetryAfterFailureSeconds))
        discover(now, r.stat, r.mem);

    readClocks(r);
    r.cpuTemps = readTemps(src_.cpuTemps);
    r.gpuTemps = readTemps(src_.gpuTemps);
    readGpus(r);
    // Tells whether the counter exists, not whether it could be read, which is the same test
    // measurePower() makes through has().
    bool psys = false;
    for (const EnergyCounter& c : src_.energy) {
        r.energy.push_back(readCounter(c.path));
        psys = psys || c.kind == EnergyCounter::Kind::Psys;
    }
    for (const HwmonEnergy& c : src_.hwmonEnergy)
        r.hwmonEnergy.push_back(readCounter(c.path));
    const bool slowDue = !slow_.read || slow_.due || now - slow_.at >= kSlowSeconds || now < slow_.at;
    std::optional<std::string> status;
    if (src_.battery && (!psys || slowDue)) status = batteryStatus();
    if (src_.battery && !psys) r.battery = readBatteryDraw(*src_.battery, status);
    readSlow(now, slowDue, status);
    r.charge = slow_.charge;
    r.home = slow_.home;
    r.net = readNetDev(files_, netDevPath_);
    // The totals advance on every read that gets the counters, while the base for the rates moves
    // only in measureNetwork().
    if (r.net) r.netTotal = netTotals_.add(*r.net);
    if (src_.battery && !psys) {
        BatteryReading b;
        const std::string& dir = src_.battery->dir;
        const auto status = readTrimmed(dir + "status");
        if (!status) stale_ = true;
        b.status = status.value_or("");
        b.powerNow = readI64(dir + "power_now");
        b.currentNow = readI64(dir + "current_now");
        b.voltageNow = readI64(dir + "voltage_now");
        r.battery = std::move(b);
    }
    for (const FanInput& f : src_.fans)
        r.fans.push_back(readCounter(f.path));
    if (!src_.disks.empty()) {
        r.disks = parseDiskStats(files_.read(diskstatsPath_).value_or(""), src_.disks);
        stale_ = stale_ || std::count(r.disks.begin(), r.disks.end(), std::nullopt) > 0; // a disk went away
    }
    return r;
}

// Counters of one kind are added up, so two packages at 20 W and 25 W give 45 W. Must run before
// take() moves prevTime_, which is the start of the window.
void Sampler::measurePower(const Reading& r, double now, Sample& s, std::optional<double> shownGpuPower)
{
    const double dt = now - prevTime_;
    // Indexed by the value of EnergyCounter::Kind, so the size has to cover every kind. present
    // means the machine has such a counter, read that two readings gave a figure.
    double watts[5] = {};
    bool present[5] = {};
    bool read[5] = {};
    bool measured = shownGpuPower.has_value();
    std::map<std::string, std::uint64_t> energy;
    for (std::size_t i = 0; i < src_.energy.size(); ++i) {
        const EnergyCounter& c = src_.energy[i];
        const auto k = static_cast<std::size_t>(c.kind);
        present[k] = true;
        const auto& v = r.energy[i];
        if (!v) continue;
        energy[c.path] = *v;
        if (auto prev = prevEnergy_.find(c.path); prev != prevEnergy_.end()) {
            watts[k] += energyWatts(prev->second, *v, c.maxRange, dt);
            read[k] = true;
            measured = true;
        }
    }
    // A counter that failed this time drops out, and its next reading only sets a base. Against an
    // older value, the energy of two windows would be divided by the length of one.
    prevEnergy_ = std::move(energy);
    using K = EnergyCounter::Kind;
    auto w = [&](K k) { return watts[static_cast<std::size_t>(k)]; };
    auto has = [&](K k) { return present[static_cast<std::size_t>(k)]; };

    // Core and package are alternatives, never summed: a package's energy already includes its
    // cores'.
    s.cpuPower = has(K::Core) ? w(K::Core) : w(K::Package);
    s.gpuPower = shownGpuPower ? *shownGpuPower : w(K::Uncore);
    s.ramPower = w(K::Dram);
    bool systemMeasured = false;
    if (has(K::Psys)) {
        s.sysPower = w(K::Psys);
        systemMeasured = read[static_cast<std::size_t>(K::Psys)];
    } else if (r.battery) {
        const BatteryReading& b = *r.battery;
        s.sysPower = batteryDrawWatts(b);
        // On mains the battery says nothing about the system's draw.
        if (batteryDrawMeasured(b)) measured = systemMeasured = true;
    }
    // Without a counter of its own (RAPL is root-only), the system service's figures:
    // averaged over its own samples, at least a second apart.
    if (src_.energy.empty() && powerFrom_)
        if (const auto remote = fetchRemotePower(*powerFrom_, kRemotePowerTimeoutMs); remote && remote->measured) {
            s.cpuPower = remote->cpu;
            s.ramPower = remote->ram;
            if (!shownGpuPower) s.gpuPower = remote->gpu;
            // The remote figure only fills a gap; a draw taken from the battery above stays.
            if (!systemMeasured && remote->sysMeasured) {
                s.sysPower = remote->sys;
                systemMeasured = true;
            }
            measured = true;
        }
    s.unmeasured.power = !measured;
    s.unmeasured.sysPower = !systemMeasured;
    s.anePower = 0; // no neural-engine or GPU-memory rail on Linux
    s.gpuRamPower = 0;
    // Memory power stays out of the sum: 12 W CPU, 5 W GPU and 3 W memory give 17.
    s.allPower = s.cpuPower + s.gpuPower + s.anePower;
}

// Moves the counters out of r, so r.net must not be used afterwards.
void Sampler::measureNetwork(Reading& r, double now, Sample& s)
{
    // An unreadable file leaves the base as it was: the next rates cover both windows.
    if (!r.net) return;
    if (prevNet_ && now > prevNetTime_) {
        const BytesMoved moved = movedSince(*prevNet_, *r.net);
        // Has its own start time because the base can be older than the last sample: counters read
        // at 10 s and 14 s with a failure at 12 s put 8000 bytes at 2000 per second.
        const double dt = now - prevNetTime_;
        s.network = NetworkFigures{static_cast<double>(moved.rx) / dt, static_cast<double>(moved.tx) / dt,
                                   r.netTotal.rx, r.netTotal.tx};
    }
    prevNet_ = std::move(r.net);
    prevNetTime_ = now;
}

Sample Sampler::take(double now)
{
    Reading r = read(now);
    Sample s;
    s.ramTotal = r.mem.ramTotal;
    s.ramUsage = r.mem.ramUsage;
    s.swapTotal = r.mem.swapTotal;
    s.swapUsage = r.mem.swapUsage;

    const ProcStat& stat = r.stat;
    // Without totals in both readings there is no difference to take, and the usage is 0.
    s.cpuUsage = stat.hasAll && prevStat_.hasAll ? usageRatio(tickDelta(prevStat_.all, stat.all)) : 0.0;
    s.ecpuUsage = clusterUsage(src_.topology.efficiency.cpus, prevStat_, stat);
    s.pcpuUsage = clusterUsage(src_.topology.performance.cpus, prevStat_, stat);
    s.ecpuFreqMHz = r.ecpuMHz.value_or(0.0);
    s.pcpuFreqMHz = r.pcpuMHz.value_or(0.0);

    const auto cpuTemp = meanOf(r.cpuTemps);
    const auto gpuTemp = meanOf(r.gpuTemps);
    s.cpuTempAvg = cpuTemp.value_or(0.0);
    s.gpuTempAvg = gpuTemp.value_or(0.0);
    s.unmeasured.cpuTemp = !cpuTemp;
    s.unmeasured.gpuTemp = !gpuTemp;

    s.soc = src_.soc;
    // The GPUs come first: this fills s.gpus and s.gpuShown, and the shown GPU's own power then
    // takes precedence over the uncore counter in measurePower().
    measureGpus(r, now, s);
    const GpuFigures* shown = s.gpuShown >= 0 ? &s.gpus[static_cast<std::size_t>(s.gpuShown)] : nullptr;
    measurePower(r, now, s, shown ? shown->powerW : std::nullopt);
    measureNetwork(r, now, s);
    if (r.charge) s.battery = BatteryFigures{r.charge->level, r.charge->onBattery, r.charge->charging};
    if (r.home) s.disk = DiskFigures{r.home->freeBytes, r.home->totalBytes, mediumName(src_.homeMedium)};
    s.fans = fanSpeeds(src_.fans, r.fans);
    s.unmeasured.fans = s.fans.fans.empty();
    s.diskIo = diskIo(diskTotals_.add(src_.disks, r.disks), diskTotals_.all(), now - prevTime_);
    // One readable disk is enough to count as measured. With no disks the list is empty, none_of
    // is true and the figure is marked unmeasured.
    s.unmeasured.diskIo =
        std::none_of(r.disks.begin(), r.disks.end(), [](const auto& d) { return d.has_value(); });

    // The base moves last; with prevTime_ set any earlier, the power and disk rates above would be
    // measured over a window of zero.
    prevStat_ = stat;
    prevTime_ = now;
    return s;
}

} // namespace server
