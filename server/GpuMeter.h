#pragma once

#include "server/readers/DrmClients.h"
#include "server/readers/Gpu.h"
#include "server/readers/Npu.h"
#include "server/readers/Nvml.h"
#include "server/Sample.h"

#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace server {

// One look at the GPUs and the NPU, the parts of a Reading the meter measures from.
struct GpuLook {
    const std::vector<GpuSource>* sources = nullptr;
    const std::vector<GpuReading>* readings = nullptr;   // parallel to sources
    const std::vector<std::optional<NvmlFigures>>* nvml = nullptr; // parallel to sources
    const DrmClients::Pass* drm = nullptr;
    std::optional<std::uint64_t> uncoreUj; // RAPL's uncore domain: the integrated GPU
    std::uint64_t uncoreRange = 0;
    const std::optional<NpuSource>* npu = nullptr;
    std::optional<std::uint64_t> npuBusyUs;
};

// Turns looks at the GPUs into figures: the rates among them (fdinfo busy time,
// energy, the NPU's busy time) cover the time since the previous look.
class GpuMeter {
public:
    struct Result {
        std::vector<GpuFigures> gpus;
        std::optional<NpuFigures> npu;
    };
    Result measure(const GpuLook& look, double now);

    // Each DRM client's process and its GPU busy share over the last window (the
    // busiest engine class), by PID: for the process table.
    const std::unordered_map<int, double>& processUse() const { return processUse_; }

private:
    using ClientKey = std::pair<std::string, std::uint64_t>; // device, client id
    std::map<ClientKey, std::vector<DrmEngine>> prevClients_;
    std::map<std::string, std::uint64_t> prevEnergy_; // hwmon energy by GPU bus
    std::optional<std::uint64_t> prevUncore_;
    std::optional<std::uint64_t> prevNpu_;
    double prevTime_ = 0;
    bool primed_ = false;
    std::unordered_map<int, double> processUse_;
};

// The GPU the single GPU figures describe: the first discrete one awake, else the
// first integrated one, else the first awake, else the first; -1 without any.
int shownGpu(const std::vector<GpuFigures>& gpus);

} // namespace server
