#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace server {

// Cumulative tick counters of one "cpu" line of /proc/stat.
struct CpuTicks {
    std::uint64_t busy = 0;  // everything but idle and iowait
    std::uint64_t total = 0; // guest time is already inside user and nice
};

struct ProcStat {
    CpuTicks all; // the aggregate "cpu" line
    bool hasAll = false;
    // Indexed by CPU number; CPUs without a line (offline) have present == false.
    std::vector<CpuTicks> cpus;
    std::vector<bool> present;
};

ProcStat parseProcStat(std::string_view text);

// Busy and total ticks that passed between two readings. A counter that steps
// back (iowait does, on some kernels) counts as no time rather than a huge one.
struct TickDelta {
    std::uint64_t busy = 0;
    std::uint64_t total = 0;
    TickDelta& operator+=(const TickDelta& other);
};
TickDelta tickDelta(const CpuTicks& before, const CpuTicks& after);
// busy / total, clamped to 0..1; 0 when no time passed.
double usageRatio(const TickDelta& delta);

} // namespace server
