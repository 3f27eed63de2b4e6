#include "server/readers/Gpu.h"

#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <algorithm>
#include <cctype>

namespace server {
namespace {

std::optional<std::string> driverOf(const std::string& device)
{
    if (auto name = linkBaseName(device + "/driver")) return name;
    if (auto uevent = readFile(device + "/uevent", 16 * 1024))
        for (std::string_view line : splitFields(*uevent, "\n"))
            if (startsWith(line, "DRIVER=")) return std::string(trim(line.substr(7)));
    return std::nullopt;
}

bool isCardName(const std::string& name)
{
    return startsWith(name, "card") && name.size() > 4 &&
           std::all_of(name.begin() + 4, name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::vector<std::uint32_t> stepsOf(const std::vector<std::optional<std::uint64_t>>& mhz)
{
    std::vector<std::uint32_t> steps;
    for (const auto& v : mhz)
        if (v && *v > 0 && *v <= UINT32_MAX) steps.push_back(static_cast<std::uint32_t>(*v));
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    return steps;
}

bool suspended(const GpuSource& gpu)
{
    // Reading a sleeping dGPU's attributes would wake it up.
    return readTrimmed(gpu.device + "/power/runtime_status").value_or("") == "suspended";
}

} // namespace

DpmLevels parseDpmLevels(std::string_view text)
{
    struct Level {
        std::uint32_t mhz;
        bool current;
    };
    std::vector<Level> levels;
    for (std::string_view line : splitFields(text, "\n")) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view rest = trim(line.substr(colon + 1));
        const bool current = !rest.empty() && rest.back() == '*';
        if (current) rest = trim(rest.substr(0, rest.size() - 1));
        std::string lower(rest);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lower.size() < 4 || lower.substr(lower.size() - 3) != "mhz") continue;
        const auto v = parseU64(std::string_view(lower).substr(0, lower.size() - 3));
        if (v && *v <= UINT32_MAX) levels.push_back({static_cast<std::uint32_t>(*v), current});
    }
    DpmLevels out;
    for (const Level& l : levels)
        if (l.current) out.currentMHz = l.mhz;
    const bool minCurMax =
        levels.size() == 3 && levels[1].current && !levels[0].current && !levels[2].current;
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (!(minCurMax && i == 1)) out.stepsMHz.push_back(levels[i].mhz);
    std::sort(out.stepsMHz.begin(), out.stepsMHz.end());
    out.stepsMHz.erase(std::unique(out.stepsMHz.begin(), out.stepsMHz.end()), out.stepsMHz.end());
    return out;
}

std::optional<GpuSource> discoverGpu(const Roots& roots)
{
    const std::string base = roots.sys + "/class/drm/";
    std::vector<GpuSource> found;
    std::optional<std::size_t> bootVga;
    for (const std::string& name : listDir(base)) {
        if (!isCardName(name)) continue; // cardN-<connector> entries are outputs, not devices
        GpuSource g;
        g.card = base + name;
        g.device = g.card + "/device";
        const auto driver = driverOf(g.device);
        if (!driver) continue;
        if (*driver == "amdgpu") {
            g.driver = GpuSource::Driver::Amdgpu;
            const std::string hwmon = g.device + "/hwmon/";
            for (const std::string& h : listDir(hwmon)) {
                if (exists(hwmon + h + "/freq1_input")) g.amdFreqPath = hwmon + h + "/freq1_input";
                for (const char* p : {"/power1_average", "/power1_input"})
                    if (g.amdPowerPath.empty() && exists(hwmon + h + p)) g.amdPowerPath = hwmon + h + p;
            }
            if (!suspended(g))
                if (auto sclk = readFile(g.device + "/pp_dpm_sclk", 16 * 1024))
                    g.stepsMHz = parseDpmLevels(*sclk).stepsMHz;
        } else if (*driver == "i915") {
            g.driver = GpuSource::Driver::I915;
            g.stepsMHz = stepsOf({readU64(g.card + "/gt_RPn_freq_mhz"), readU64(g.card + "/gt_RP1_freq_mhz"),
                                  readU64(g.card + "/gt_RP0_freq_mhz")});
        } else if (*driver == "xe") {
            g.driver = GpuSource::Driver::Xe;
            const std::string f = g.device + "/tile0/gt0/freq0/";
            g.stepsMHz = stepsOf({readU64(f + "rpn_freq"), readU64(f + "rpe_freq"), readU64(f + "rp0_freq")});
        } else {
            continue;
        }
        if (readTrimmed(g.device + "/boot_vga").value_or("") == "1" && !bootVga) bootVga = found.size();
        found.push_back(std::move(g));
    }
    if (found.empty()) return std::nullopt;
    return found[bootVga.value_or(0)];
}

GpuReading readGpu(const GpuSource& gpu)
{
    GpuReading r;
    switch (gpu.driver) {
    case GpuSource::Driver::Amdgpu: {
        // Asleep is idle: a load of 0 that is measured.
        r.hasUsage = true;
        r.hasFreq = true;
        if (suspended(gpu)) return r;
        const auto busy = readU64(gpu.device + "/gpu_busy_percent");
        r.failed = !busy;
        r.hasUsage = busy.has_value();
        r.usage = busy ? std::min<double>(static_cast<double>(*busy), 100.0) / 100.0 : 0.0;
        if (!gpu.amdFreqPath.empty()) {
            const auto hz = readU64(gpu.amdFreqPath);
            r.failed = r.failed || !hz;
            r.hasFreq = hz.has_value();
            r.freqMHz = hz ? static_cast<double>(*hz) / 1e6 : 0.0;
        } else {
            const auto sclk = readFile(gpu.device + "/pp_dpm_sclk", 16 * 1024);
            r.freqMHz = sclk ? parseDpmLevels(*sclk).currentMHz : 0.0;
            r.hasFreq = r.freqMHz > 0;
        }
        if (!gpu.amdPowerPath.empty()) {
            const auto uw = readU64(gpu.amdPowerPath);
            r.failed = r.failed || !uw;
            if (uw) r.powerW = static_cast<double>(*uw) / 1e6;
        }
        break;
    }
    case GpuSource::Driver::I915: {
        // No busy figure in sysfs; the actual clock reads 0 while the GPU sleeps in RC6.
        auto mhz = readU64(gpu.card + "/gt_act_freq_mhz");
        if (!mhz) mhz = readU64(gpu.card + "/gt_cur_freq_mhz");
        r.failed = !mhz;
        r.hasFreq = mhz.has_value();
        r.freqMHz = mhz ? static_cast<double>(*mhz) : 0.0;
        break;
    }
    case GpuSource::Driver::Xe: {
        const auto mhz = readU64(gpu.device + "/tile0/gt0/freq0/act_freq");
        r.failed = !mhz;
        r.hasFreq = mhz.has_value();
        r.freqMHz = mhz ? static_cast<double>(*mhz) : 0.0;
        break;
    }
    }
    return r;
}

} // namespace server
