#pragma once

#include "server/CpuInfo.h"
#include "server/CpuTopology.h"
#include "server/Files.h"
#include "server/Gpu.h"
#include "server/Power.h"
#include "server/ProcStat.h"
#include "server/Roots.h"
#include "server/Sample.h"
#include "server/Thermal.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace macmon {

// Turns the kernel's counters into samples. Figures that are rates (CPU usage,
// power) cover the time between two calls; `now` is a monotonic clock in seconds.
//
// Which files to read is worked out once and then again every
// `rediscoverSeconds`, and soon after a source vanishes or fails (sensors
// come and go across suspend, GPUs power down), so a lost source never stops
// the sampler and a new one is picked up.
class Sampler {
public:
    explicit Sampler(Roots roots, double rediscoverSeconds = 30.0);

    // Takes the first readings that the next sample is measured against.
    void prime(double now);
    Sample take(double now);

private:
    struct Sources {
        std::vector<FreqPolicy> policies;
        Topology topology;
        std::vector<TempInput> cpuTemps;
        std::vector<TempInput> gpuTemps;
        std::vector<EnergyCounter> energy;
        std::optional<Battery> battery;
        std::optional<GpuSource> gpu;
        SocInfo soc;
        CpuInfo cpuinfo; // read again per sample unless its MHz figures are constant or absent
    };

    void discover(double now, const ProcStat& stat);
    ProcStat readStat();
    void readCpu(const ProcStat& stat, Sample& s);
    // The mean of the inputs that could be read; none when not one could.
    std::optional<double> readTemps(const std::vector<TempInput>& inputs);
    // Also marks the power figures unmeasured when no source gave a reading.
    void readPower(double now, std::optional<double> amdGpuPower, Sample& s);

    Roots roots_;
    OpenFiles files_;
    double rediscoverSeconds_;
    Sources src_;
    double discoveredAt_ = 0;
    bool discovered_ = false;
    bool stale_ = false;
    ProcStat prevStat_;
    std::map<std::string, std::uint64_t> prevEnergy_;
    // Names and installed memory change only with hot-plugged memory: kept
    // across rediscoveries, because counting memory blocks costs hundreds of reads.
    std::optional<SocInfo> fixedSoc_;
    std::uint64_t fixedSocMemTotal_ = 0;
    double prevTime_ = 0;
};

} // namespace macmon
