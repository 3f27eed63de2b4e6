#pragma once

#include "server/readers/DiskIo.h"
#include "server/readers/Fans.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct SocInfo {
    std::string chipName;
    std::string macModel;
    std::uint16_t memoryGb = 0;
    std::uint8_t ecpuCores = 0;
    std::uint8_t pcpuCores = 0;
    std::uint8_t gpuCores = 0;
    std::string ecpuLabel = "E";
    std::string pcpuLabel = "P";
    std::vector<std::uint32_t> ecpuFreqs; // MHz, ascending
    std::vector<std::uint32_t> pcpuFreqs;
    std::vector<std::uint32_t> gpuFreqs;

    bool operator==(const SocInfo&) const = default;
};

// Figures this machine could not measure in a sample: no sensor, no GPU whose load
// can be read, no readable power counter. They are served as 0 and named in the
// member "unmeasured", our own addition to the outside tool's document (which never
// carries it), so the app shows "—" rather than a false 0.
struct Unmeasured {
    bool cpuTemp = false;
    bool gpuTemp = false;
    bool power = false;    // every power figure
    bool sysPower = false; // the whole system's draw (no psys counter, no battery discharging)
    bool gpu = false;      // GPU load
    // What the outside tool's document takes for granted on its own chips: a neural
    // engine and memory shared by CPU and GPU ("unified"). Nothing here tells either.
    bool ane = true;
    bool memoryKind = true;
    bool fans = true;   // no fan whose speed can be read
    bool diskIo = true; // no disk
};

// Bytes the network interfaces (all but loopback) moved: rates over the sample's
// window, totals since the server started.
struct NetworkFigures {
    double downBps = 0;
    double upBps = 0;
    std::uint64_t rxBytes = 0;
    std::uint64_t txBytes = 0;
};

struct BatteryFigures {
    std::optional<double> level; // percent; none: the battery never reported its charge
    bool onBattery = false;
    bool charging = false;
};

// The volume holding the user's home folder.
struct DiskFigures {
    std::uint64_t freeBytes = 0; // what the user may still write
    std::uint64_t totalBytes = 0;
    const char* medium = "unknown"; // "ssd", "hdd" or "unknown"
};

// One GPU of the machine as the sample's "gpus" list gives it; a figure not known is absent.
struct GpuFigures {
    std::string name;
    std::string vendor; // "intel", "amd", "nvidia"
    std::string driver;
    std::string bus; // PCI slot
    bool integrated = false;
    bool asleep = false; // runtime-suspended: no figures, and none read
    std::optional<double> usage; // 0..1
    std::optional<double> freqMHz;
    std::optional<double> maxFreqMHz;
    std::optional<double> tempC;
    std::optional<double> powerW;
    std::optional<std::uint64_t> vramUsed;
    std::optional<std::uint64_t> vramTotal;
    // The load counts only the clients this server could look at (fdinfo of other
    // users' processes is closed to it).
    bool partial = false;
};

struct NpuFigures {
    std::string name;
    double usage = 0; // 0..1
};

// One served sample. Usage figures are ratios 0-1, powers watts, temperatures °C.
struct Sample {
    double cpuTempAvg = 0;
    double gpuTempAvg = 0;
    std::uint64_t ramTotal = 0;
    std::uint64_t ramUsage = 0;
    std::uint64_t swapTotal = 0;
    std::uint64_t swapUsage = 0;
    double ecpuFreqMHz = 0;
    double ecpuUsage = 0;
    double pcpuFreqMHz = 0;
    double pcpuUsage = 0;
    double cpuUsage = 0;
    double gpuFreqMHz = 0;
    double gpuUsage = 0;
    double cpuPower = 0;
    double gpuPower = 0;
    double anePower = 0;
    double allPower = 0;
    double sysPower = 0;
    double ramPower = 0;
    double gpuRamPower = 0;
    SocInfo soc;
    FanSpeeds fans;
    DiskIo diskIo;
    Unmeasured unmeasured;
    std::vector<GpuFigures> gpus;
    int gpuShown = -1; // the GPU the top-level GPU figures describe, an index in gpus
    std::optional<NpuFigures> npu;
    // Each named in "unmeasured" when absent: no readable counters or no earlier
    // reading to measure from, no system battery, no volume to ask.
    std::optional<NetworkFigures> network;
    std::optional<BatteryFigures> battery;
    std::optional<DiskFigures> disk;
};

// The "soc" member's JSON, written again only when the description changes: it
// changes with a rediscovery of the hardware at most, yet is much of every sample.
class SocJson {
public:
    const std::string& of(const SocInfo& soc);

private:
    SocInfo soc_;
    std::string json_;
    bool written_ = false;
};

// The wire form: one JSON object with snake-case keys; every number finite.
std::string toJson(const Sample& s, SocJson& soc);
std::string toJson(const Sample& s);

// A JSON string literal, quotes included. Bytes that are not valid UTF-8
// become U+FFFD, so firmware strings cannot break the document.
std::string jsonString(std::string_view text);
// A figure as the samples carry it: rounded to three decimals, in the shortest
// form std::to_chars gives (so 100000 is "1e+05"), 0 for what is not finite.
void appendJsonNumber(std::string& out, double v);
// A whole number as JSON writes it.
void appendJsonUnsigned(std::string& out, std::uint64_t v);

} // namespace server
