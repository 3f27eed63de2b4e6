#pragma once

#include "server/readers/Battery.h"
#include "server/readers/CpuInfo.h"
#include "server/readers/CpuTopology.h"
#include "server/readers/DrmClients.h"
#include "server/readers/DiskIo.h"
#include "server/readers/Fans.h"
#include "server/readers/Files.h"
#include "server/readers/Gpu.h"
#include "server/GpuMeter.h"
#include "server/readers/MemInfo.h"
#include "server/readers/Npu.h"
#include "server/readers/Nvml.h"
#include "server/readers/Network.h"
#include "server/readers/Power.h"
#include "server/readers/RemotePower.h"
#include "server/readers/ProcStat.h"
#include "server/readers/Roots.h"
#include "server/Sample.h"
#include "server/readers/StorageMedium.h"
#include "server/readers/Thermal.h"
#include "server/readers/VolumeSpace.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace server {

// One look at the machine: the counters as the kernel keeps them and the
// readings as they are now. The lists run parallel to the sampler's sources.
struct Reading {
    double time = 0; // when it was taken, on the sampler's clock
    ProcStat stat;
    MemInfo mem;
    // The mean clock of the cluster's CPUs; none when none of them has a readable one.
    std::optional<double> ecpuMHz;
    std::optional<double> pcpuMHz;
    std::vector<std::optional<double>> cpuTemps; // °C; none: unreadable or a sensor fault
    std::vector<std::optional<double>> gpuTemps;
    std::vector<GpuReading> gpus;                 // parallel to the sources' GPUs
    std::vector<std::optional<NvmlFigures>> nvml; // the same, for NVIDIA's
    DrmClients::Pass drm;                         // the DRM clients' fdinfo
    std::optional<std::uint64_t> npuBusyUs;
    std::vector<std::optional<std::uint64_t>> energy;      // µJ
    std::vector<std::optional<std::uint64_t>> hwmonEnergy; // µJ
    std::optional<BatteryReading> battery; // read only where no psys counter tells the system's draw
    std::optional<NetworkInterfaces> net;  // none: /proc/net/dev could not be read
    BytesMoved netTotal;                   // moved since the sampler's first look
    // Read every few seconds (kSlowSeconds) and served from the last reading in between.
    std::optional<BatteryCharge> charge; // none: no system battery
    std::optional<VolumeSpace> home;     // none: the home folder's volume cannot be asked
    std::vector<std::optional<std::uint64_t>> fans; // rpm
    std::vector<std::optional<DiskBytes>> disks;
};

// Turns the kernel's counters into samples. Figures that are rates (CPU usage,
// power) cover the time between two calls; `now` is a monotonic clock in seconds.
//
// Which files to read is worked out once and then again every
// `rediscoverSeconds`, and soon after a source vanishes or fails (sensors
// come and go across suspend, GPUs power down), so a lost source never stops
// the sampler and a new one is picked up. The CPUs' own files (clock policies,
// topology, cpuinfo) are looked at again when the CPUs in /proc/stat change,
// after one of them failed, and otherwise only every ten rediscoveries: they
// are most of a rediscovery's reads and change only with the CPUs.
class Sampler {
public:
    // How often the battery's charge and the home volume's sizes are read.
    static constexpr double kSlowSeconds = 5.0;

    explicit Sampler(Roots roots, double rediscoverSeconds = 30.0);

    // Takes the first readings that the next sample is measured against.
    void prime(double now);
    // A sample measured from the previous one (or the priming readings).
    Sample take(double now);
    // A look at the machine that leaves take()'s measuring window alone, so other
    // readers (scrapers of the counters) never shorten the window of the app's samples.
    Reading read(double now);

    struct Sources {
        std::vector<FreqPolicy> policies;
        Topology topology;
        std::vector<TempInput> cpuTemps;
        std::vector<TempInput> gpuTemps;
        std::vector<EnergyCounter> energy;
        std::vector<HwmonEnergy> hwmonEnergy;
        std::optional<Battery> battery;
        std::vector<GpuSource> gpus;
        std::optional<NpuSource> npu;
        SocInfo soc;
        CpuInfo cpuinfo; // read again per sample unless its MHz figures are constant or absent
        StorageMedium homeMedium = StorageMedium::Unknown; // of the volume holding roots.home
        std::vector<FanInput> fans;
        std::vector<std::string> disks;
    };
    // What read() and take() read, as of their last call.
    const Sources& sources() const { return src_; }
    // Power figures from another server's samples while no energy counter is readable here.
    void setPowerFrom(std::optional<RemotePowerSource> source) { powerFrom_ = std::move(source); }

    // Each process's GPU busy share over the window of the last take(), by PID.
    const std::unordered_map<int, double>& gpuProcessUse() const { return gpuMeter_.processUse(); }

private:
    void discover(double now, const ProcStat& stat, const MemInfo& mem);
    ProcStat readStat();
    void readClocks(Reading& r);
    std::vector<std::optional<double>> readTemps(const std::vector<TempInput>& inputs);
    // The counter at path; a failed read marks the sources stale.
    std::optional<std::uint64_t> readCounter(const std::string& path);
    // Also marks the power figures unmeasured when no source gave a reading.
    void measurePower(const Reading& r, double now, Sample& s, std::optional<double> shownGpuPower);
    void readGpus(Reading& r);
    void measureGpus(const Reading& r, double now, Sample& s);
    // Worked out again only when the home folder moved to another file system.
    StorageMedium homeMedium();
    // The battery's status, read once for the draw and the charge.
    std::optional<std::string> batteryStatus();
    // The battery's charge and the home volume's sizes, when they are due.
    void readSlow(double now, bool due, const std::optional<std::string>& status);
    void measureNetwork(Reading& r, double now, Sample& s);

    Roots roots_;
    std::string statPath_;
    std::string meminfoPath_;
    std::string cpuinfoPath_;
    std::string diskstatsPath_;
    OpenFiles files_;
    double rediscoverSeconds_;
    Sources src_;
    double discoveredAt_ = 0;
    bool discovered_ = false;
    bool stale_ = false;
    bool cpuStale_ = false; // a clock policy failed to read
    double cpuDiscoveredAt_ = 0;
    std::vector<int> discoveredCpus_;
    ProcStat prevStat_;
    std::map<std::string, std::uint64_t> prevEnergy_;
    DiskTotals diskTotals_; // take()'s own: a scrape's read() leaves the window alone
    // Names and installed memory change only with hot-plugged memory: kept
    // across rediscoveries, because counting memory blocks costs hundreds of reads.
    std::optional<SocInfo> fixedSoc_;
    std::uint64_t fixedSocMemTotal_ = 0;
    double prevTime_ = 0;
    DrmClients drmClients_;
    Nvml nvml_;
    GpuMeter gpuMeter_;
    std::optional<RemotePowerSource> powerFrom_;
    double nvmlRestUntil_ = -1; // NVML is not opened again before this time
    int nvmlIdleReads_ = 0;

    std::string netDevPath_;
    NetworkTotals netTotals_;
    std::optional<NetworkInterfaces> prevNet_; // what take() measures the next rates from
    double prevNetTime_ = 0;
    struct Slow {
        bool read = false;
        bool due = false; // the battery changed at a discovery
        double at = 0;
        std::optional<BatteryCharge> charge;
        std::optional<VolumeSpace> home;
    } slow_;
    std::optional<std::uint64_t> homeDev_; // the device number homeMedium was worked out for
};

// The GPU parts of a reading, for a GpuMeter.
GpuLook gpuLook(const Sampler::Sources& src, const Reading& r);

} // namespace server
