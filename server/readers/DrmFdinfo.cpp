/*
 * Turns the fdinfo text of a DRM descriptor into a driver, a device, a client id and counters per
 * engine, and two such readings of one client into a busy share. The parser gathers the figures
 * under each engine's name as the lines come. The share is worked out from GPU cycles where both
 * readings have them, else from busy time over the seconds between them.
 */
#include "server/readers/DrmFdinfo.h"

#include "server/readers/Text.h"

#include <algorithm>

namespace server {
namespace {

// Finds the engine or appends it, so whichever of its lines comes first makes the entry. An append
// can move the others: the reference must not be kept across another call.
DrmEngine& engineNamed(DrmFdinfo& info, std::string_view name)
{
    for (DrmEngine& e : info.engines)
        if (e.name == name) return e;
    DrmEngine& e = info.engines.emplace_back();
    e.name = std::string(name);
    return e;
}

// "9288864723 ns" or "28257900": the leading number.
std::optional<std::uint64_t> leadingNumber(std::string_view value)
{
    std::string_view rest = value;
    return parseU64(nextField(rest, " \t"));
}

} // namespace

std::optional<DrmFdinfo> parseDrmFdinfo(std::string_view text)
{
    DrmFdinfo info;
    bool client = false;
    bool totals = false; // a drm-total-cycles line came before its drm-cycles line
    forEachLine(text, [&](std::string_view line) {
        if (!startsWith(line, "drm-")) return;
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        const std::string_view key = line.substr(4, colon - 4);
        const std::string_view value = trim(line.substr(colon + 1));
        if (key == "driver") {
            info.driver = std::string(value);
        } else if (key == "pdev") {
            info.pdev = std::string(value);
        } else if (key == "client-id") {
            if (auto id = parseU64(value)) {
                info.clientId = *id;
                client = true;
            }
        } else if (startsWith(key, "engine-capacity-")) {
            // Tested before the plain "engine-" prefix, which would take "engine-capacity-render"
            // for an engine named "capacity-render". A figure outside 1 to 64 leaves the capacity
            // as it was, so it never becomes a zero divisor.
            if (auto n = parseU64(value); n && *n > 0 && *n <= 64)
                engineNamed(info, key.substr(16)).capacity = static_cast<std::uint32_t>(*n);
        } else if (startsWith(key, "engine-")) {
            if (auto ns = leadingNumber(value)) {
                DrmEngine& e = engineNamed(info, key.substr(7));
                e.busyNs = *ns;
                e.hasBusy = true;
            }
        } else if (startsWith(key, "total-cycles-")) {
            if (auto n = leadingNumber(value)) {
                engineNamed(info, key.substr(13)).totalCycles = *n;
                totals = true;
            }
        } else if (startsWith(key, "cycles-")) {
            if (auto n = leadingNumber(value)) engineNamed(info, key.substr(7)).cycles = *n;
        }
    });
    if (!client || info.driver.empty()) return std::nullopt;
    // Settled after the last line, since an engine's figures are spread over several. An engine
    // whose total is 0 stays unmarked, and engineShare falls back to its busy time.
    if (totals)
        for (DrmEngine& e : info.engines)
            e.hasCycles = e.totalCycles > 0;
    return info;
}

std::optional<double> engineShare(const DrmEngine& before, const DrmEngine& after, double seconds)
{
    double share = 0;
    if (after.hasCycles && before.hasCycles) {
        // The GPU's timestamp runs for every client alike; cycles are this client's.
        if (after.totalCycles <= before.totalCycles || after.cycles < before.cycles) return std::nullopt;
        share = static_cast<double>(after.cycles - before.cycles) /
                static_cast<double>(after.totalCycles - before.totalCycles);
    } else if (after.hasBusy && before.hasBusy) {
        // Written as a negation so that a NaN is refused too. A counter that went backwards gives
        // no share, where the unsigned difference would wrap to a huge one.
        if (!(seconds > 0) || after.busyNs < before.busyNs) return std::nullopt;
        share = static_cast<double>(after.busyNs - before.busyNs) / (seconds * 1e9);
    } else {
        return std::nullopt;
    }
    // 500,000,000 ns busy in 1 s is 0.5, and with a capacity of 2 engines 0.25. The clamp takes
    // off what an inexact interval puts above 1.
    return std::clamp(share / static_cast<double>(std::max<std::uint32_t>(1, after.capacity)), 0.0, 1.0);
}

} // namespace server
