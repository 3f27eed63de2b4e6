/*
 * Parses the cpu lines of /proc/stat into cumulative ticks and turns two such readings into a
 * usage ratio. parseProcStat() gives the totals, tickDelta() the change between two of them, and
 * usageRatio() the busy share; deltas can be summed before the ratio is taken.
 */
#include "server/ProcStat.h"

#include "server/Text.h"

namespace macmon {
namespace {

// Fields of a cpu line: user nice system idle iowait irq softirq steal guest guest_nice.
// Older kernels write fewer of them.
// `rest` is what follows the label.
bool parseTicks(std::string_view rest, CpuTicks& out)
{
    std::uint64_t v[8] = {};
    std::size_t n = 0;
    // Stops after steal: the kernel already counts guest time in user and nice, so adding it would
    // count it twice.
    for (std::string_view f = nextField(rest, " \t"); !f.empty() && n < 8; f = nextField(rest, " \t")) {
        const auto parsed = parseU64(f);
        if (!parsed) return false;
        v[n++] = *parsed;
    }
    if (n < 4) return false;
    // iowait counts as idle; it stays 0 when the line has only four fields.
    const std::uint64_t idle = v[3] + v[4];
    std::uint64_t total = 0;
    for (std::uint64_t x : v)
        total += x;
    out.total = total;
    out.busy = total - idle;
    return true;
}

} // namespace

ProcStat parseProcStat(std::string_view text)
{
    ProcStat stat;
    forEachLine(text, [&](std::string_view line) {
        if (!startsWith(line, "cpu")) return;
        std::string_view rest = line;
        const std::string_view label = nextField(rest, " \t");
        CpuTicks ticks;
        if (!parseTicks(rest, ticks)) return;
        if (label == "cpu") {
            stat.all = ticks;
            stat.hasAll = true;
            return;
        }
        const auto id = parseU64(label.substr(3));
        // The bound keeps a stray label from forcing a huge resize.
        if (!id || *id > 65535) return;
        // Indexed by CPU number, so numbers skipped in the text leave entries with present false.
        if (stat.cpus.size() <= *id) {
            stat.cpus.resize(*id + 1);
            stat.present.resize(*id + 1, false);
        }
        stat.cpus[*id] = ticks;
        stat.present[*id] = true;
    });
    return stat;
}

TickDelta& TickDelta::operator+=(const TickDelta& other)
{
    busy += other.busy;
    total += other.total;
    return *this;
}

TickDelta tickDelta(const CpuTicks& before, const CpuTicks& after)
{
    // Busy and idle are clamped separately, as iowait can step back. Busy 100 to 150 and total 300
    // to 400 give busy 50, idle 50 and total 100: a ratio of 0.5.
    TickDelta d;
    d.busy = after.busy > before.busy ? after.busy - before.busy : 0;
    const std::uint64_t idleBefore = before.total - before.busy;
    const std::uint64_t idleAfter = after.total - after.busy;
    const std::uint64_t idle = idleAfter > idleBefore ? idleAfter - idleBefore : 0;
    d.total = d.busy + idle;
    return d;
}

double usageRatio(const TickDelta& delta)
{
    if (delta.total == 0) return 0.0;
    const double r = static_cast<double>(delta.busy) / static_cast<double>(delta.total);
    return r < 0 ? 0.0 : (r > 1 ? 1.0 : r);
}

} // namespace macmon
