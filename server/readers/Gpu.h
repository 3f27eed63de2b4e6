#pragma once

#include "server/readers/Roots.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// One GPU: a DRM card of a driver we read, or an NVIDIA PCI device (its figures
// come from NVML, and it need not have a DRM card at all).
struct GpuSource {
    enum class Driver { Amdgpu, I915, Xe, Nvidia };
    enum class Vendor { Intel, Amd, Nvidia };
    Driver driver = Driver::Amdgpu;
    Vendor vendor = Vendor::Amd;
    bool integrated = false;
    // Whether it can be runtime-suspended and must not be woken: integrated i915 can
    // too, but its clock reads without waking it (and reads 0 meanwhile).
    bool sleeps = true;
    // Runtime power management is on (power/control "auto"): an idle GPU powers down
    // unless something holds it open.
    bool runtimePm = false;
    std::string bus;          // PCI slot, "0000:00:02.0"
    std::string pciId;        // "8086:46b3"
    std::string name;         // filled in from pci.ids or NVML
    std::string card;         // /sys/class/drm/cardN; empty for NVIDIA
    std::string device;       // the PCI device's directory
    std::string freqPath;     // current clock: amdgpu Hz, i915 and xe MHz
    std::optional<double> maxFreqMHz; // the clock's ceiling as the driver sets it (i915, xe)
    std::string powerPath;    // hwmon power (µW), amdgpu
    std::string energyPath;   // hwmon energy (µJ), i915 and xe discrete cards
    std::string tempPath;     // hwmon temperature (m°C)
    std::string hwmon;        // the hwmon entry's name, "hwmon3"
    std::string vramUsedPath; // amdgpu
    std::string vramTotalPath;
    std::vector<std::uint32_t> stepsMHz;
};

// Every GPU, by bus. Names are looked up in pci.ids, a large file, unless a GPU of
// `known` (the last discovery's) has the same slot and ID.
std::vector<GpuSource> discoverGpus(const Roots& roots, const std::vector<GpuSource>* known = nullptr);

const char* vendorName(GpuSource::Vendor v);
const char* driverName(GpuSource::Driver d);

// What the GPU's own sysfs files tell now. The load of i915 and xe comes from the
// clients' fdinfo instead, NVIDIA's figures from NVML.
struct GpuReading {
    bool asleep = false;          // runtime-suspended: nothing else was read
    std::optional<double> usage;  // 0..1 (amdgpu's gpu_busy_percent)
    std::optional<double> freqMHz;
    std::optional<double> maxFreqMHz;
    std::optional<double> tempC;
    std::optional<double> powerW; // amdgpu's own figure
    std::optional<std::uint64_t> energyUj;
    std::optional<std::uint64_t> vramUsed;
    std::optional<std::uint64_t> vramTotal;
    bool failed = false; // a file that was there vanished
    bool gone = false;   // and so did the device
};

// Whether the PCI device is runtime-suspended: reading its attributes would wake it.
bool gpuSuspended(const GpuSource& gpu);
GpuReading readGpu(const GpuSource& gpu);

struct DpmLevels {
    std::vector<std::uint32_t> stepsMHz;
    double currentMHz = 0;
};

// amdgpu pp_dpm_sclk: "0: 500Mhz\n1: 1800Mhz *\n2: 2600Mhz". Newer parts list
// only min, current and max: a marked middle line of three is not a step.
DpmLevels parseDpmLevels(std::string_view text);

} // namespace server
