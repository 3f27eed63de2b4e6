// The Prometheus exposition over readings and sources the fuzzer makes up: names
// and labels of any bytes, counters that wrap, step back or jump, values that are
// not finite, CPUs that come and go. Every page must parse as the text format, and
// no counter may step back from one page to the next.

#include "server/Exposition.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

using namespace server;

namespace {

// Between 0 and 24 bytes of any value, so names can be empty, hold quotes, backslashes or line
// feeds, or be broken UTF-8.
std::string text(FuzzedDataProvider& in)
{
    return in.ConsumeRandomLengthString(24);
}

// Draws 3 and 4 both give a finite double. Once the input has run out the draw is 0, so the value
// is missing.
std::optional<double> maybeValue(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return std::nullopt;
    case 1:
        return NAN;
    case 2:
        return in.ConsumeBool() ? INFINITY : -INFINITY;
    default:
        return in.ConsumeFloatingPoint<double>();
    }
}

// Up to 2^48 µJ, nine years of a 1 kW machine: the running totals stay far from wrapping.
constexpr std::uint64_t kMaxMicrojoules = std::uint64_t(1) << 48;

// Each call draws afresh, with no tie to the reading before, so from page to page the same counter
// may rise, fall or vanish.
std::optional<std::uint64_t> maybeCounter(FuzzedDataProvider& in)
{
    if (in.ConsumeIntegralInRange(0, 5) == 0) return std::nullopt;
    return in.ConsumeIntegralInRange<std::uint64_t>(0, kMaxMicrojoules);
}

// Sorting comes first because std::unique drops only neighbouring repeats: 5, 2, 5 becomes 2, 5, 5
// and then 2, 5. An empty list is possible.
std::vector<int> cpuList(FuzzedDataProvider& in)
{
    std::vector<int> cpus(in.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (int& cpu : cpus)
        cpu = in.ConsumeIntegralInRange(0, 63);
    std::sort(cpus.begin(), cpus.end());
    cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
    return cpus;
}

// The sources stay fixed for a whole run. makeReading takes the lengths of its lists from them, so
// both must be given the same object.
Sampler::Sources makeSources(FuzzedDataProvider& in)
{
    Sampler::Sources src;
    src.soc.chipName = text(in);
    src.soc.macModel = text(in);
    src.soc.memoryGb = in.ConsumeIntegral<std::uint16_t>();
    src.topology.efficiency.cpus = cpuList(in);
    src.topology.performance.cpus = cpuList(in);
    src.topology.performance.cores = in.ConsumeIntegralInRange(0, 64);
    if (in.ConsumeBool()) src.topology.performance.stepsMHz = {in.ConsumeIntegral<std::uint32_t>()};
    for (auto* temps : {&src.cpuTemps, &src.gpuTemps})
        for (std::size_t i = in.ConsumeIntegralInRange<std::size_t>(0, 4); i > 0; --i)
            temps->push_back(TempInput{text(in), text(in), text(in), in.ConsumeBool(), text(in)});
    // Each counter a series of its own, as on a machine: powercap zones and hwmon
    // chips have unique names.
    for (std::size_t i = in.ConsumeIntegralInRange<std::size_t>(0, 3); i > 0; --i)
        src.energy.push_back(EnergyCounter{static_cast<EnergyCounter::Kind>(in.ConsumeIntegralInRange(0, 4)),
                                           text(in) + ":rapl" + std::to_string(i), text(in),
                                           in.ConsumeIntegralInRange<std::uint64_t>(0, kMaxMicrojoules)});
    // The index goes at the end of the name, so two entries differ even when the random text in
    // front is the same or empty.
    for (std::size_t i = in.ConsumeIntegralInRange<std::size_t>(0, 3); i > 0; --i)
        src.hwmonEnergy.push_back(HwmonEnergy{text(in) + ":hwmon" + std::to_string(i), text(in), text(in)});
    for (std::size_t i = in.ConsumeIntegralInRange<std::size_t>(0, 2); i > 0; --i) {
        GpuSource& g = src.gpus.emplace_back();
        g.card = text(in);
        g.name = text(in);
        g.bus = text(in) + ":" + std::to_string(i); // PCI slots are unique
        g.driver = static_cast<GpuSource::Driver>(in.ConsumeIntegralInRange(0, 3));
        if (in.ConsumeBool()) g.stepsMHz = {in.ConsumeIntegral<std::uint32_t>()};
    }
    return src;
}

// One moment's reading for these sources. Temperatures, GPUs and energy counters are matched by
// position, so each list gets exactly one entry per source, with a missing value standing as an
// empty optional rather than a gap.
Reading makeReading(FuzzedDataProvider& in, const Sampler::Sources& src)
{
    Reading r;
    // Drawn again for each page and independent of the CPU lists in the sources, so a list may
    // name CPU 63 while the reading holds only 10.
    const std::size_t cpus = in.ConsumeIntegralInRange<std::size_t>(0, 64);
    for (std::size_t i = 0; i < cpus; ++i) {
        // Both parts are 32-bit draws added in 64 bits, so the sum cannot overflow and the second
        // number is never below the first.
        const std::uint64_t busy = in.ConsumeIntegral<std::uint32_t>();
        r.stat.cpus.push_back(CpuTicks{busy, busy + in.ConsumeIntegral<std::uint32_t>()});
        r.stat.present.push_back(in.ConsumeIntegralInRange(0, 7) != 0);
    }
    // Total and usage are drawn apart, so usage may exceed the total and the total may be 0.
    r.mem.ramTotal = in.ConsumeIntegral<std::uint64_t>();
    r.mem.ramUsage = in.ConsumeIntegral<std::uint64_t>();
    r.ecpuMHz = maybeValue(in);
    r.pcpuMHz = maybeValue(in);
    for (std::size_t i = 0; i < src.cpuTemps.size(); ++i)
        r.cpuTemps.push_back(maybeValue(in));
    for (std::size_t i = 0; i < src.gpuTemps.size(); ++i)
        r.gpuTemps.push_back(maybeValue(in));
    for (std::size_t i = 0; i < src.gpus.size(); ++i) {
        GpuReading& g = r.gpus.emplace_back();
        g.asleep = in.ConsumeBool();
        g.usage = maybeValue(in);
        g.freqMHz = maybeValue(in);
        g.tempC = maybeValue(in);
        g.powerW = maybeValue(in);
        r.nvml.emplace_back();
    }
    for (std::size_t i = 0; i < src.energy.size(); ++i)
        r.energy.push_back(maybeCounter(in));
    for (std::size_t i = 0; i < src.hwmonEnergy.size(); ++i)
        r.hwmonEnergy.push_back(maybeCounter(in));
    return r;
}

bool isNameChar(char c, bool first)
{
    return c == '_' || c == ':' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (!first && c >= '0' && c <= '9');
}

// Bytes of valid UTF-8 with no raw line feed, quote or lone backslash.
bool validLabelValue(std::string_view v)
{
    for (std::size_t i = 0; i < v.size();) {
        const auto c = static_cast<unsigned char>(v[i]);
        if (c == '\\') {
            // A backslash must be followed by a backslash, a quote or an n. The pair is stepped
            // over together, so the second character is not taken for a raw quote.
            if (i + 1 >= v.size() || (v[i + 1] != '\\' && v[i + 1] != '"' && v[i + 1] != 'n')) return false;
            i += 2;
            continue;
        }
        if (c == '"' || c == '\n') return false;
        // The lead byte tells how many continuation bytes follow: 0xC3 >> 5 is 6, so one; 0xE2 >>
        // 4 is 14, so two; 0xF0 >> 3 is 30, so three. A stray continuation byte such as 0x80
        // matches none and gives -1.
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // Checked before the continuation bytes are read, so a sequence cut off by the end of the
        // value is refused without reading past it.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= v.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(v[i + k]) >> 6) != 2) return false;
        i += 1 + extra;
    }
    return true;
}

// Series (name and labels) to value, aborting on any line that is not the format.
// A series made up twice (two made-up sources with the same names) is NaN.
std::map<std::string, double> parsePage(const std::string& page)
{
    std::map<std::string, double> series;
    std::size_t at = 0;
    while (at < page.size()) {
        const std::size_t end = page.find('\n', at);
        if (end == std::string::npos) std::abort(); // every line ends with a line feed
        const std::string_view line(page.data() + at, end - at);
        at = end + 1;
        // Other lines starting with # fall through and abort below, since # cannot begin a name.
        // So does an empty line.
        if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) continue;
        std::size_t i = 0;
        while (i < line.size() && isNameChar(line[i], i == 0))
            ++i;
        if (i == 0) std::abort();
        if (i < line.size() && line[i] == '{') {
            ++i;
            // Each turn reads one name="value" pair. A comma demands another pair, so empty braces
            // and a trailing comma both abort.
            while (true) {
                const std::size_t nameStart = i;
                while (i < line.size() && isNameChar(line[i], i == nameStart))
                    ++i;
                if (i == nameStart || line.compare(i, 2, "=\"") != 0) std::abort();
                i += 2;
                const std::size_t valueStart = i;
                // An escape counts as two characters, so an escaped quote does not end the value.
                // A backslash at the very end carries i past the line, which the next check
                // catches.
                while (i < line.size() && line[i] != '"')
                    i += line[i] == '\\' ? 2 : 1;
                if (i >= line.size() || !validLabelValue(line.substr(valueStart, i - valueStart)))
                    std::abort();
                ++i;
                if (i < line.size() && line[i] == ',') {
                    ++i;
                    continue;
                }
                if (i >= line.size() || line[i] != '}') std::abort();
                ++i;
                break;
            }
        }
        if (i >= line.size() || line[i] != ' ') std::abort();
        const std::string key(line.substr(0, i));
        char* stop = nullptr;
        const std::string number(line.substr(i + 1));
        const double value = std::strtod(number.c_str(), &stop);
        // An empty number needs its own test, because strtod would stop at the terminator there
        // too. Anything after the number, such as a timestamp, aborts.
        if (number.empty() || *stop != '\0' || !std::isfinite(value)) std::abort();
        const auto [it, fresh] = series.try_emplace(key, value);
        // NaN is free to serve as the mark for a repeated series, as a parsed value is always
        // finite.
        if (!fresh) it->second = NAN;
    }
    return series;
}

} // namespace

// One Exposition renders up to three pages from the same sources, so whatever it carries from page
// to page is tested against the readings' jumps.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider in(data, size);
    const Sampler::Sources src = makeSources(in);
    Exposition exposition;
    std::map<std::string, double> before;
    for (int page = 0; page < 3 && in.remaining_bytes() > 0; ++page) {
        const std::map<std::string, double> now = parsePage(exposition.render(makeReading(in, src), src));
        for (const auto& [key, value] : now) {
            const auto name = key.substr(0, key.find('{'));
            // The length test guards the subtraction, which would wrap for a name shorter than six
            // characters.
            if (name.size() < 6 || name.compare(name.size() - 6, 6, "_total") != 0) continue;
            const auto was = before.find(key);
            // A repeated series has no single value to compare, so it is skipped if it was
            // repeated on either page.
            if (std::isnan(value) || (was != before.end() && std::isnan(was->second))) continue;
            if (value < 0 || (was != before.end() && value < was->second)) std::abort();
        }
        // Series absent from this page keep their last value. A counter that reads 5, disappears
        // and returns as 3 therefore still aborts.
        for (const auto& [key, value] : now)
            before[key] = value;
    }
    return 0;
}
