#pragma once

#include "figures/Figure.h"

#include <QString>

#include <array>

#include <cstdint>
#include <optional>
#include <vector>

// Memory and disk sizes are shown in binary gigabytes.
inline constexpr double bytesPerGiB = 1024.0 * 1024.0 * 1024.0;

// One sample of chip metrics as served by the metrics server at /json.
// Plain values; derived figures are computed on every read.

struct TempMetrics {
    double cpuTempAvg = 0; // °C
    double gpuTempAvg = 0; // °C
};

struct MemMetrics {
    std::uint64_t ramTotal = 0; // bytes
    std::uint64_t ramUsage = 0;
    std::uint64_t swapTotal = 0;
    std::uint64_t swapUsage = 0;
};

struct ChipInfo {
    QString chipName;
    QString macModel;
    std::uint16_t memoryGb = 0;
    std::uint8_t ecpuCores = 0;
    std::uint8_t pcpuCores = 0;
    std::uint8_t gpuCores = 0;
    QString ecpuLabel;
    QString pcpuLabel;
    std::vector<std::uint32_t> ecpuFreqs; // MHz
    std::vector<std::uint32_t> pcpuFreqs;
    std::vector<std::uint32_t> gpuFreqs;

    // "4E+6P+10GPU"; one cluster: "15 cores"; unknown counts are left out (all of
    // them: empty).
    QString coreLabel() const;
    // The top clocks, none when the machine lists no steps: the last step, not the
    // largest, as the server lists them ascending.
    std::optional<double> ecpuMaxMHz() const;
    std::optional<double> pcpuMaxMHz() const;
    // The largest non-zero step.
    std::optional<double> gpuMaxMHz() const;
    // Our server knows no GPU core count and sends 0; every real GPU has cores.
    std::optional<int> knownGpuCores() const;

    bool operator==(const ChipInfo&) const = default;
};

// Which figures the machine could measure. The real tool measures every one; our Linux
// server says which it could not (no sensor, no GPU, unreadable power counters), and a
// null temperature means the same. A figure not measured is shown as "—", never as 0.
struct MeasuredFigures {
    bool cpuTemp = true;
    bool gpuTemp = true;
    bool power = true;
    bool sysPower = true; // the system's draw, beside the chip's
    bool gpu = true;
    // The outside tool runs on chips with a neural engine and unified memory; our server
    // cannot tell either, and says so.
    bool ane = true;
    bool memoryKind = true;

    bool operator==(const MeasuredFigures&) const = default;
};

// Bytes per second the machine's network interfaces (loopback left out) received and
// sent over the sample's window.
struct NetworkRates {
    double downBps = 0;
    double upBps = 0;

    bool operator==(const NetworkRates&) const = default;
};

// The system's battery: its charge in percent, and whether it powers the machine now.
struct BatteryState {
    double level = 0;
    bool onBattery = false;
    bool charging = false;

    bool operator==(const BatteryState&) const = default;
};

// What kind of medium holds a volume.
enum class StorageMedium { SolidState, Rotational, Unknown };

// The volume holding the user's home: free is what the user may still write, the rest
// counts as used (root's reserve too).
struct HomeVolume {
    std::uint64_t freeBytes = 0;
    std::uint64_t totalBytes = 0;
    StorageMedium medium = StorageMedium::Unknown;

    bool operator==(const HomeVolume&) const = default;
};

// One GPU as the server lists it.
struct GpuInfo {
    QString name;
    bool discrete = false;
    bool asleep = false; // runtime-suspended: no figures, and not woken for them

    bool operator==(const GpuInfo&) const = default;
};

struct ServerSample {
    TempMetrics temp;
    MemMetrics memory;
    std::vector<double> ecpuUsage; // [MHz, ratio 0-1]
    std::vector<double> pcpuUsage;
    double cpuUsagePct = 0; // ratio 0-1, despite the name
    std::vector<double> gpuUsage;
    double cpuPower = 0; // W
    double gpuPower = 0;
    double anePower = 0;
    double allPower = 0;
    double sysPower = 0;
    double ramPower = 0;
    double gpuRamPower = 0;
    std::optional<ChipInfo> soc;
    MeasuredFigures measured;
    // Our server's additions, each where the machine has it and the server could read it.
    std::optional<NetworkRates> network;
    std::optional<BatteryState> battery;
    std::optional<HomeVolume> disk;
    // The figures the catalogue reads by their wire names (fans, disks): none where
    // the sample does not carry them.
    std::array<std::optional<double>, kFigureCount> byName{};
    // Every GPU, and the one the GPU figures describe (the discrete one while awake,
    // else the integrated one).
    std::vector<GpuInfo> gpus;
    std::optional<std::size_t> gpuShown;
    QString npuName; // where the machine has an NPU the server reads

    const GpuInfo* shownGpu() const { return gpuShown && *gpuShown < gpus.size() ? &gpus[*gpuShown] : nullptr; }

    double cpuPct() const;
    double ecpuPct() const;
    double pcpuPct() const;
    double gpuPct() const;
    double ecpuFreqMHz() const;
    double pcpuFreqMHz() const;
    double gpuFreqMHz() const;
    double ramTotalGB() const;
    double ramUsedGB() const;
    double ramPct() const;
    double swapTotalGB() const;
    double swapUsedGB() const;

};
