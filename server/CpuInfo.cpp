/*
 * Parses the key and value lines of /proc/cpuinfo and CPU lists such as 0-3,8 from text the caller
 * has read. Parts that do not parse are skipped rather than reported, so the result holds what
 * could be understood and may be empty.
 */
#include "server/CpuInfo.h"

#include "server/Text.h"

#include <algorithm>
#include <cstdint>

namespace macmon {

CpuInfo parseCpuInfo(std::string_view text)
{
    CpuInfo info;
    std::size_t processor = SIZE_MAX; // none yet
    std::size_t pos = 0;
    while (pos < text.size()) {
        auto end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view key = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        // Selects the slot for the clock line that follows. An unusable number clears it, so that
        // clock is dropped instead of landing on the previous CPU.
        if (key == "processor") {
            const auto id = parseU64(value);
            processor = id && *id <= 65535 ? static_cast<std::size_t>(*id) : SIZE_MAX;
        } else if (key == "model name" && info.modelName.empty()) {
            info.modelName = std::string(value);
        } else if (key == "flags") {
            bool aperf = false;
            for (std::string_view flag : splitFields(value))
                aperf = aperf || flag == "aperfmperf";
            info.mhzIsStatic = !aperf;
        } else if (key == "cpu MHz" && processor != SIZE_MAX) {
            const auto mhz = parseDouble(value);
            if (!mhz || *mhz < 0)
                continue;
            // Numbers may have gaps: CPUs 0 and 2 give three entries, with 0.0 for CPU 1.
            if (info.mhz.size() <= processor)
                info.mhz.resize(processor + 1, 0.0);
            info.mhz[processor] = *mhz;
        }
    }
    return info;
}

std::vector<int> parseCpuList(std::string_view text)
{
    std::vector<int> cpus;
    for (std::string_view part : splitFields(text, ", \t\n")) {
        const auto dash = part.find('-');
        const auto first = parseU64(part.substr(0, dash));
        // A single number is a range of one, so 8 gives first and last 8.
        const auto last = dash == std::string_view::npos ? first : parseU64(part.substr(dash + 1));
        if (!first || !last || *first > *last || *last > 65535)
            continue;
        for (auto c = *first; c <= *last; ++c)
            cpus.push_back(static_cast<int>(c));
    }
    // Overlapping parts such as 0-3,2-5 list 2 and 3 twice, and unique() only drops neighbours.
    std::sort(cpus.begin(), cpus.end());
    cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
    return cpus;
}

} // namespace macmon
