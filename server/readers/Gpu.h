#pragma once

#include "server/readers/Roots.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct GpuSource {
    enum class Driver { Amdgpu, I915, Xe };
    Driver driver = Driver::Amdgpu;
    std::string card;         // /sys/class/drm/cardN
    std::string device;       // cardN/device
    std::string amdFreqPath;  // hwmon freq1_input (Hz), amdgpu only
    std::string amdPowerPath; // hwmon power1_average or power1_input (µW), amdgpu only
    std::vector<std::uint32_t> stepsMHz;
};

// The first card with a driver we can read, preferring the boot display device.
std::optional<GpuSource> discoverGpu(const Roots& roots);

struct GpuReading {
    double usage = 0; // 0..1
    bool hasUsage = false;        // the driver tells the load (amdgpu); i915 and xe do not
    double freqMHz = 0;
    bool hasFreq = false;         // asleep counts: no clock runs
    std::optional<double> powerW; // amdgpu's own figure
    bool failed = false;          // a file that was there vanished
};

GpuReading readGpu(const GpuSource& gpu);

struct DpmLevels {
    std::vector<std::uint32_t> stepsMHz;
    double currentMHz = 0;
};

// amdgpu pp_dpm_sclk: "0: 500Mhz\n1: 1800Mhz *\n2: 2600Mhz". Newer parts list
// only min, current and max: a marked middle line of three is not a step.
DpmLevels parseDpmLevels(std::string_view text);

} // namespace server
