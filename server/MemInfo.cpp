/*
 * Reads "key: value" lines in the form of /proc/meminfo and derives used RAM and swap in bytes.
 * Lines that do not parse are skipped, so the result falls back on whichever keys were found.
 */
#include "server/MemInfo.h"

#include "server/Text.h"

#include <optional>

namespace macmon {

MemInfo parseMemInfo(std::string_view text)
{
    std::optional<std::uint64_t> total, available, memFree, buffers, cached, swapTotal, swapFree;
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
        const std::string_view key = line.substr(0, colon);
        const auto fields = splitFields(line.substr(colon + 1));
        if (fields.empty())
            continue;
        const auto kb = parseU64(fields[0]);
        // The shift by 10 turns KiB into bytes; a larger value would lose its top bits.
        if (!kb || *kb > (UINT64_MAX >> 10))
            continue;
        const std::uint64_t bytes = *kb << 10;
        if (key == "MemTotal") total = bytes;
        else if (key == "MemAvailable") available = bytes;
        else if (key == "MemFree") memFree = bytes;
        else if (key == "Buffers") buffers = bytes;
        else if (key == "Cached") cached = bytes;
        else if (key == "SwapTotal") swapTotal = bytes;
        else if (key == "SwapFree") swapFree = bytes;
    }
    MemInfo m;
    m.ramTotal = total.value_or(0);
    // Kernels before 3.14 have no MemAvailable.
    const std::uint64_t avail = available ? *available
                                          : memFree.value_or(0) + buffers.value_or(0) + cached.value_or(0);
    // A total that is missing or below the available amount gives 0 instead of wrapping around.
    m.ramUsage = m.ramTotal > avail ? m.ramTotal - avail : 0;
    m.swapTotal = swapTotal.value_or(0);
    // Without SwapFree all swap counts as free, so usage reads 0, not full.
    const std::uint64_t sFree = swapFree.value_or(m.swapTotal);
    m.swapUsage = m.swapTotal > sFree ? m.swapTotal - sFree : 0;
    return m;
}

} // namespace macmon
