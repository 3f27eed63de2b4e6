#include "server/readers/ProcStat.h"

#include "server/readers/Text.h"

#include <cstdint>
#include <optional>

namespace server {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

enum class Field { End, Number, NotNumber };

// The next blank-separated field of [p, end) read as parseU64 reads it, p moved past
// it. Every field of every cpu line goes through here on every sample: the kernel's
// plain digits are read without the general helper.
Field nextNumber(const char*& p, const char* end, std::uint64_t& out)
{
    while (p < end && isBlank(*p))
        ++p;
    if (p == end) return Field::End;
    const char* first = p;
    // The kernel's own fields: digits up to a blank or the line's end, read as they
    // are scanned, with one bound per digit.
    constexpr std::ptrdiff_t kSafeDigits = 19; // fewer cannot overflow
    const char* const safeEnd = end - p > kSafeDigits ? p + kSafeDigits : end;
    std::uint64_t fast = 0;
    for (unsigned digit; p != safeEnd && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
        fast = fast * 10 + digit;
    if (p != first && (p == end || isBlank(*p))) {
        out = fast;
        return Field::Number;
    }
    // Anything else (a long number, other white space, junk) as the general rule reads it.
    while (p < end && !isBlank(*p))
        ++p;
    const auto parsed = parseU64(std::string_view(first, static_cast<std::size_t>(p - first)));
    if (!parsed) return Field::NotNumber;
    out = *parsed;
    return Field::Number;
}

// Fields of a cpu line: user nice system idle iowait irq softirq steal guest guest_nice.
// Older kernels write fewer of them.
// `rest` is what follows the label.
bool parseTicks(std::string_view rest, CpuTicks& out)
{
    std::uint64_t v[8] = {};
    std::size_t n = 0;
    const char* p = rest.data();
    const char* const end = p + rest.size();
    while (n < 8) {
        const Field f = nextNumber(p, end, v[n]);
        if (f == Field::End) break;
        if (f == Field::NotNumber) return false;
        ++n;
    }
    if (n < 4) return false;
    const std::uint64_t idle = v[3] + v[4];
    std::uint64_t total = 0;
    for (std::uint64_t x : v)
        total += x;
    out.total = total;
    out.busy = total - idle;
    return true;
}

// The number of a "cpuN" label as parseU64 reads it; the kernel's plain digits
// without the general helper.
std::optional<std::uint64_t> cpuNumber(std::string_view digits)
{
    constexpr std::size_t kPlainDigits = 5;
    if (digits.empty() || digits.size() > kPlainDigits) return parseU64(digits);
    std::uint64_t v = 0;
    for (const char c : digits) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
        if (digit > 9) return parseU64(digits);
        v = v * 10 + digit;
    }
    return v;
}

} // namespace

ProcStat parseProcStat(std::string_view text)
{
    ProcStat stat;
    // Lines come in CPU order: grown one by one, the lists would be copied again and again.
    constexpr std::size_t kUsualCpus = 64;
    stat.cpus.reserve(kUsualCpus);
    stat.present.reserve(kUsualCpus);
    forEachLine(text, [&](std::string_view line) {
        if (!startsWith(line, "cpu")) return;
        std::size_t labelEnd = 3;
        while (labelEnd < line.size() && !isBlank(line[labelEnd]))
            ++labelEnd;
        const std::string_view label = line.substr(0, labelEnd);
        const std::string_view rest = line.substr(labelEnd);
        CpuTicks ticks;
        if (!parseTicks(rest, ticks)) return;
        if (label == "cpu") {
            stat.all = ticks;
            stat.hasAll = true;
            return;
        }
        const auto id = cpuNumber(label.substr(3));
        if (!id || *id > 65535) return;
        if (stat.cpus.size() == *id) {
            stat.cpus.emplace_back();
            stat.present.push_back(false);
        } else if (stat.cpus.size() < *id) {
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

} // namespace server
