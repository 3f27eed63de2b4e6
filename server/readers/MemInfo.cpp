#include "server/readers/MemInfo.h"

#include "server/readers/Text.h"

#include <optional>

namespace server {

MemInfo parseMemInfo(std::string_view text)
{
    std::optional<std::uint64_t> total, available, memFree, buffers, cached, swapTotal, swapFree;
    // Runs for every sample over some fifty lines, of which seven matter: the key
    // is looked at first, only those seven lines are parsed further, and the rest of
    // the file is skipped once each has a value (the kernel writes each key once).
    constexpr int kWanted = 7;
    int seen = 0;
    forEachLine(text, [&](std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return true;
        const std::string_view key = line.substr(0, colon);
        std::optional<std::uint64_t>* slot = nullptr;
        if (key == "MemTotal")
            slot = &total;
        else if (key == "MemAvailable")
            slot = &available;
        else if (key == "MemFree")
            slot = &memFree;
        else if (key == "Buffers")
            slot = &buffers;
        else if (key == "Cached")
            slot = &cached;
        else if (key == "SwapTotal")
            slot = &swapTotal;
        else if (key == "SwapFree")
            slot = &swapFree;
        if (!slot) return true;
        std::string_view rest = line.substr(colon + 1);
        const std::string_view value = nextField(rest);
        if (value.empty()) return true;
        const auto kb = parseU64(value);
        if (!kb || *kb > (UINT64_MAX >> 10)) return true;
        if (!slot->has_value()) ++seen;
        *slot = *kb << 10;
        return seen < kWanted;
    });
    MemInfo m;
    m.ramTotal = total.value_or(0);
    // Kernels before 3.14 have no MemAvailable.
    const std::uint64_t avail =
        available ? *available : memFree.value_or(0) + buffers.value_or(0) + cached.value_or(0);
    m.ramUsage = m.ramTotal > avail ? m.ramTotal - avail : 0;
    m.swapTotal = swapTotal.value_or(0);
    const std::uint64_t sFree = swapFree.value_or(m.swapTotal);
    m.swapUsage = m.swapTotal > sFree ? m.swapTotal - sFree : 0;
    return m;
}

} // namespace server
