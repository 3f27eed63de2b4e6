#include "server/Sampler.h"

#include "server/CpuInfo.h"
#include "server/Files.h"
#include "server/MemInfo.h"
#include "server/SocInfo.h"

#include <algorithm>
#include <cmath>

namespace macmon {
namespace {

constexpr double kRetryAfterFailureSeconds = 1.0;

std::vector<int> presentCpus(const ProcStat& stat)
{
    std::vector<int> cpus;
    for (std::size_t i = 0; i < stat.present.size(); ++i)
        if (stat.present[i]) cpus.push_back(static_cast<int>(i));
    return cpus;
}

std::uint8_t clampU8(int v)
{
    return static_cast<std::uint8_t>(std::clamp(v, 0, 255));
}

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

} // namespace

Sampler::Sampler(Roots roots, double rediscoverSeconds)
    : roots_(std::move(roots)), rediscoverSeconds_(rediscoverSeconds)
{}

ProcStat Sampler::readStat()
{
    const auto text = files_.read(roots_.proc + "/stat");
    return text ? parseProcStat(*text) : ProcStat{};
}

void Sampler::discover(double now, const ProcStat& stat)
{
    Sources s;
    s.policies = discoverFreqPolicies(roots_);
    s.topology = discoverTopology(roots_, presentCpus(stat), s.policies);
    const auto temps = discoverTempInputs(roots_);
    s.cpuTemps = pickCpuTemps(temps);
    s.gpuTemps = pickGpuTemps(temps);
    s.energy = discoverEnergyCounters(roots_);
    s.battery = discoverBattery(roots_);
    s.gpu = discoverGpu(roots_);

    s.cpuinfo = parseCpuInfo(files_.read(roots_.proc + "/cpuinfo").value_or(""));
    const MemInfo mem = parseMemInfo(readFile(roots_.proc + "/meminfo").value_or(""));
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
    if (s.gpu) s.soc.gpuFreqs = s.gpu->stepsMHz;

    src_ = std::move(s);
    discoveredAt_ = now;
    discovered_ = true;
    stale_ = false;
}

void Sampler::prime(double now)
{
    prevStat_ = readStat();
    discover(now, prevStat_);
    prevEnergy_.clear();
    for (const EnergyCounter& c : src_.energy)
        if (auto v = readU64(c.path)) prevEnergy_[c.path] = *v;
    prevTime_ = now;
}

void Sampler::readCpu(const ProcStat& stat, Sample& s)
{
    s.cpuUsage = stat.hasAll && prevStat_.hasAll ? usageRatio(tickDelta(prevStat_.all, stat.all)) : 0.0;
    s.ecpuUsage = clusterUsage(src_.topology.efficiency.cpus, prevStat_, stat);
    s.pcpuUsage = clusterUsage(src_.topology.performance.cpus, prevStat_, stat);

    // Current clock per CPU: the policy's scaling_cur_freq, else cpuinfo's "cpu MHz".
    std::map<int, double> mhz;
    for (const FreqPolicy& p : src_.policies) {
        const auto khz = readU64(p.curFreqPath);
        if (!khz) {
            stale_ = true;
            continue;
        }
        for (int cpu : p.cpus)
            mhz[cpu] = static_cast<double>(*khz) / 1000.0;
    }
    bool cpuinfoFresh = src_.cpuinfo.mhz.empty() || src_.cpuinfo.mhzIsStatic;
    const CpuInfo* cpuinfo = &src_.cpuinfo;
    auto clusterFreq = [&](const Cluster& c) {
        std::vector<double> values;
        for (int cpu : c.cpus)
            if (auto it = mhz.find(cpu); it != mhz.end()) values.push_back(it->second);
        if (values.empty() && !c.cpus.empty()) {
            if (!cpuinfoFresh) {
                src_.cpuinfo = parseCpuInfo(files_.read(roots_.proc + "/cpuinfo").value_or(""));
                cpuinfoFresh = true;
            }
            for (int cpu : c.cpus)
                if (static_cast<std::size_t>(cpu) < cpuinfo->mhz.size() && cpuinfo->mhz[cpu] > 0)
                    values.push_back(cpuinfo->mhz[cpu]);
        }
        return mean(values);
    };
    s.ecpuFreqMHz = clusterFreq(src_.topology.efficiency);
    s.pcpuFreqMHz = clusterFreq(src_.topology.performance);
}

std::optional<double> Sampler::readTemps(const std::vector<TempInput>& inputs)
{
    std::vector<double> values;
    for (const TempInput& in : inputs) {
        const auto milli = readI64(in.path);
        if (!milli) {
            stale_ = true;
            continue;
        }
        if (auto c = celsius(*milli)) values.push_back(*c);
    }
    if (values.empty()) return std::nullopt;
    return mean(values);
}

void Sampler::readPower(double now, std::optional<double> amdGpuPower, Sample& s)
{
    const double dt = now - prevTime_;
    double watts[5] = {};
    bool present[5] = {};
    bool read[5] = {};
    bool measured = amdGpuPower.has_value();
    std::map<std::string, std::uint64_t> energy;
    for (const EnergyCounter& c : src_.energy) {
        const auto k = static_cast<std::size_t>(c.kind);
        present[k] = true;
        const auto v = readU64(c.path);
        if (!v) {
            stale_ = true;
            continue;
        }
        energy[c.path] = *v;
        if (auto prev = prevEnergy_.find(c.path); prev != prevEnergy_.end()) {
            watts[k] += energyWatts(prev->second, *v, c.maxRange, dt);
            read[k] = true;
            measured = true;
        }
    }
    prevEnergy_ = std::move(energy);
    using K = EnergyCounter::Kind;
    auto w = [&](K k) { return watts[static_cast<std::size_t>(k)]; };
    auto has = [&](K k) { return present[static_cast<std::size_t>(k)]; };

    s.cpuPower = has(K::Core) ? w(K::Core) : w(K::Package);
    s.gpuPower = has(K::Uncore) ? w(K::Uncore) : amdGpuPower.value_or(0.0);
    s.ramPower = w(K::Dram);
    bool systemMeasured = false;
    if (has(K::Psys)) {
        s.sysPower = w(K::Psys);
        systemMeasured = read[static_cast<std::size_t>(K::Psys)];
    } else if (src_.battery) {
        BatteryReading r;
        const std::string& dir = src_.battery->dir;
        const auto status = readTrimmed(dir + "status");
        if (!status) stale_ = true;
        r.status = status.value_or("");
        r.powerNow = readI64(dir + "power_now");
        r.currentNow = readI64(dir + "current_now");
        r.voltageNow = readI64(dir + "voltage_now");
        s.sysPower = batteryDrawWatts(r);
        // On mains the battery says nothing about the system's draw.
        if (r.status == "Discharging" && (r.powerNow || (r.currentNow && r.voltageNow))) measured = systemMeasured = true;
    }
    s.unmeasured.power = !measured;
    s.unmeasured.sysPower = !systemMeasured;
    s.anePower = 0; // no neural-engine or GPU-memory rail on Linux
    s.gpuRamPower = 0;
    s.allPower = s.cpuPower + s.gpuPower + s.anePower;
}

Sample Sampler::take(double now)
{
    const ProcStat stat = readStat();
    const double age = now - discoveredAt_;
    if (!discovered_ || age >= rediscoverSeconds_ || (stale_ && age >= kRetryAfterFailureSeconds))
        discover(now, stat);

    Sample s;
    const MemInfo mem = parseMemInfo(files_.read(roots_.proc + "/meminfo").value_or(""));
    s.ramTotal = mem.ramTotal;
    s.ramUsage = mem.ramUsage;
    s.swapTotal = mem.swapTotal;
    s.swapUsage = mem.swapUsage;

    readCpu(stat, s);
    const auto cpuTemp = readTemps(src_.cpuTemps);
    const auto gpuTemp = readTemps(src_.gpuTemps);
    s.cpuTempAvg = cpuTemp.value_or(0.0);
    s.gpuTempAvg = gpuTemp.value_or(0.0);
    s.unmeasured.cpuTemp = !cpuTemp;
    s.unmeasured.gpuTemp = !gpuTemp;

    std::optional<double> amdGpuPower;
    if (src_.gpu) {
        const GpuReading g = readGpu(*src_.gpu);
        stale_ = stale_ || g.failed;
        s.gpuUsage = g.usage;
        s.gpuFreqMHz = g.freqMHz;
        s.unmeasured.gpu = !g.hasUsage;
        amdGpuPower = g.powerW;
    } else {
        s.unmeasured.gpu = true;
    }
    readPower(now, amdGpuPower, s);
    s.soc = src_.soc;

    prevStat_ = stat;
    prevTime_ = now;
    return s;
}

} // namespace macmon
