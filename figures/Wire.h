#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The sample's document as the server writes it and the app reads it: the one list of
// its member names and of the names in its "unmeasured" list. The document is the
// outside tool's, with our own members added; every name is snake case.
namespace wire {

// Members of the sample, in the order the server writes them.
namespace key {
inline constexpr std::string_view temp = "temp";
inline constexpr std::string_view cpuTempAvg = "cpu_temp_avg";
inline constexpr std::string_view gpuTempAvg = "gpu_temp_avg";
inline constexpr std::string_view memory = "memory";
inline constexpr std::string_view ramTotal = "ram_total";
inline constexpr std::string_view ramUsage = "ram_usage";
inline constexpr std::string_view swapTotal = "swap_total";
inline constexpr std::string_view swapUsage = "swap_usage";
inline constexpr std::string_view ecpuUsage = "ecpu_usage";
inline constexpr std::string_view pcpuUsage = "pcpu_usage";
inline constexpr std::string_view cpuUsagePct = "cpu_usage_pct";
inline constexpr std::string_view gpuUsage = "gpu_usage";
inline constexpr std::string_view cpuPower = "cpu_power";
inline constexpr std::string_view gpuPower = "gpu_power";
inline constexpr std::string_view anePower = "ane_power";
inline constexpr std::string_view allPower = "all_power";
inline constexpr std::string_view sysPower = "sys_power";
inline constexpr std::string_view ramPower = "ram_power";
inline constexpr std::string_view gpuRamPower = "gpu_ram_power";
inline constexpr std::string_view soc = "soc";
inline constexpr std::string_view chipName = "chip_name";
inline constexpr std::string_view macModel = "mac_model";
inline constexpr std::string_view memoryGb = "memory_gb";
inline constexpr std::string_view ecpuCores = "ecpu_cores";
inline constexpr std::string_view pcpuCores = "pcpu_cores";
inline constexpr std::string_view gpuCores = "gpu_cores";
inline constexpr std::string_view ecpuLabel = "ecpu_label";
inline constexpr std::string_view pcpuLabel = "pcpu_label";
inline constexpr std::string_view ecpuFreqs = "ecpu_freqs";
inline constexpr std::string_view pcpuFreqs = "pcpu_freqs";
inline constexpr std::string_view gpuFreqs = "gpu_freqs";
inline constexpr std::string_view unmeasured = "unmeasured";
// Ours.
inline constexpr std::string_view network = "network";
inline constexpr std::string_view downBps = "down_bps";
inline constexpr std::string_view upBps = "up_bps";
inline constexpr std::string_view rxBytes = "rx_bytes";
inline constexpr std::string_view txBytes = "tx_bytes";
inline constexpr std::string_view battery = "battery";
inline constexpr std::string_view level = "level";
inline constexpr std::string_view onBattery = "on_battery";
inline constexpr std::string_view charging = "charging";
inline constexpr std::string_view disk = "disk";
inline constexpr std::string_view freeBytes = "free_bytes";
inline constexpr std::string_view totalBytes = "total_bytes";
inline constexpr std::string_view medium = "medium";
inline constexpr std::string_view fans = "fans";
inline constexpr std::string_view maxRpm = "max_rpm";
inline constexpr std::string_view diskIo = "disk_io";
inline constexpr std::string_view readBps = "read_bps";
inline constexpr std::string_view writeBps = "write_bps";
inline constexpr std::string_view gpus = "gpus";
inline constexpr std::string_view gpuShown = "gpu_shown";
inline constexpr std::string_view name = "name";
inline constexpr std::string_view kind = "kind";
inline constexpr std::string_view state = "state";
inline constexpr std::string_view npu = "npu";
inline constexpr std::string_view usage = "usage";
} // namespace key

// A GPU's "kind" and "state" in "gpus".
inline constexpr std::string_view kDiscrete = "discrete";
inline constexpr std::string_view kAsleep = "asleep";

// What a sample can name as not measured on this machine.
enum class Missing : std::uint8_t {
    CpuTemp,
    GpuTemp,
    Power,    // every power figure
    SysPower, // the whole system's draw
    Gpu,      // GPU load
    Ane,      // a neural engine
    MemoryKind,
    Network,
    Battery,
    BatteryLevel,
    Disk,
    Fans,
    DiskIo,
};
inline constexpr std::size_t kMissingCount = static_cast<std::size_t>(Missing::DiskIo) + 1;

// Their names in "unmeasured", in the order the server lists them.
inline constexpr std::array<std::string_view, kMissingCount> kMissingNames = {
    "cpu_temp", "gpu_temp", "power", "sys_power", "gpu", "ane", "memory_kind",
    "network",  "battery",  "battery_level", "disk", "fans", "disk_io",
};

constexpr std::string_view missingName(Missing m)
{
    return kMissingNames[static_cast<std::size_t>(m)];
}

// The home volume's medium.
inline constexpr std::string_view kSolidState = "ssd";
inline constexpr std::string_view kRotational = "hdd";
inline constexpr std::string_view kUnknownMedium = "unknown";

} // namespace wire
