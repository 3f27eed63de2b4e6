/*
 * Writes a Sample as one JSON object by appending to a single string, without a JSON library.
 * toJson() lays out the members in a fixed order, using the small append helpers for numbers,
 * strings and groups. Optional groups are left out when they have no reading, while plain figures
 * are written regardless; the closing "unmeasured" list tells a reader which ones not to trust.
 * The SoC part is cached in a SocJson that the caller keeps between samples.
 */
#include "server/Sample.h"

#include "figures/Wire.h"

#include "server/readers/Text.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <utility>

namespace server {
namespace {

void appendSteps(std::string& out, const std::vector<std::uint32_t>& steps)
{
    out += '[';
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i) out += ',';
        appendJsonUnsigned(out, std::uint64_t{steps[i]});
    }
    out += ']';
}

// The order is part of the format: frequency in MHz first, then usage.
void appendPair(std::string& out, double freq, double usage)
{
    out += '[';
    appendJsonNumber(out, freq);
    out += ',';
    appendJsonNumber(out, usage);
    out += ']';
}

// Identity, kind and state are written for every GPU, even one asleep or gone; the figures follow
// only where they exist.
void appendGpu(std::string& out, const GpuFigures& g)
{
    out += "{\"name\":";
    out += jsonString(g.name);
    out += ",\"vendor\":";
    out += jsonString(g.vendor);
    out += ",\"driver\":";
    out += jsonString(g.driver);
    out += ",\"bus\":";
    out += jsonString(g.bus);
    out += g.integrated ? ",\"kind\":\"integrated\"" : ",\"kind\":\"discrete\"";
    out += g.asleep ? ",\"state\":\"asleep\"" : ",\"state\":\"active\"";
    // The pairs hold references into g, so nothing is copied.
    const std::pair<const char*, const std::optional<double>&> figures[] = {
        {"usage", g.usage}, {"freq_mhz", g.freqMHz}, {"max_freq_mhz", g.maxFreqMHz},
        {"temp_c", g.tempC}, {"power_w", g.powerW},
    };
    for (const auto& [key, value] : figures) {
        // Leaving the key out lets a reader tell an unmeasured figure from a real 0.
        if (!value) continue;
        out += ",\"";
        out += key;
        out += "\":";
        appendJsonNumber(out, *value);
    }
    const std::pair<const char*, const std::optional<std::uint64_t>&> bytes[] = {
        {"vram_used_bytes", g.vramUsed}, {"vram_total_bytes", g.vramTotal}};
    for (const auto& [key, value] : bytes) {
        if (!value) continue;
        out += ",\"";
        out += key;
        out += "\":";
        appendJsonUnsigned(out, *value);
    }
    out += g.partial ? ",\"partial\":true}" : ",\"partial\":false}";
}

void appendBool(std::string& out, bool v)
{
    out += v ? "true" : "false";
}

// The network, battery and home volume members, each only when measured.
// ,"name": (without the comma first in an object)
void appendKey(std::string& o, std::string_view name, bool first = false)
{
    if (!first)
        o += ',';
    o += '"';
    o += name;
    o += "\":";
}

// Each group starts with a comma, so this must be called after at least one member has been
// written to the open object.
void appendReadings(std::string& o, const Sample& s)
{
    namespace key = wire::key;
    if (const auto& n = s.network) {
        appendKey(o, key::network);
        o += '{';
        appendKey(o, key::downBps, true);
        appendJsonNumber(o, n->downBps);
        appendKey(o, key::upBps);
        appendJsonNumber(o, n->upBps);
        appendKey(o, key::rxBytes);
        appendJsonUnsigned(o, n->rxBytes);
        appendKey(o, key::txBytes);
        appendJsonUnsigned(o, n->txBytes);
        o += '}';
    }
    if (const auto& b = s.battery) {
        appendKey(o, key::battery);
        o += '{';
        appendKey(o, key::level, true);
        // An unknown level is written as 0 to keep the member present; toJson() then lists
        // BatteryLevel as unmeasured.
        appendJsonNumber(o, b->level.value_or(0.0));
        appendKey(o, key::onBattery);
        appendBool(o, b->onBattery);
        appendKey(o, key::charging);
        appendBool(o, b->charging);
        o += '}';
    }
    if (const auto& d = s.disk) {
        appendKey(o, key::disk);
        o += '{';
        appendKey(o, key::freeBytes, true);
        appendJsonUnsigned(o, d->freeBytes);
        appendKey(o, key::totalBytes);
        appendJsonUnsigned(o, d->totalBytes);
        appendKey(o, key::medium);
        o += jsonString(d->medium);
        o += '}';
    }
}

} // namespace

void appendJsonUnsigned(std::string& out, std::uint64_t v)
{
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, end);
}

// Rounds to thousandths and writes the shorter of fixed and scientific notation, working on the
// digits of k = v * 1000. For 12.5, k is 12500: five digits, three of them significant, one after
// the point, which gives "12.5". Magnitudes from 1e12 up skip the rounding and go through
// std::to_chars directly.
void appendJsonNumber(std::string& out, double v)
{
    // JSON has no way to write NaN or infinity.
    if (!std::isfinite(v)) v = 0;
    // Three decimals are plenty for every figure here and keep replies short.
    if (std::fabs(v) >= 1e12) {
        char buf[32];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, ec == std::errc() ? end : buf);
        return;
    }
    // Below 1e12 a value rounded to thousandths is k / 1000 exactly enough that its
    // shortest form is k's digits: written from the integer, which std::to_chars'
    // tables for doubles (cold on every sample) would take much longer to find.
    const long long k = std::llround(v * 1000.0);
    // Also catches small negatives: -0.0004 rounds to 0 and must not get a sign.
    if (k == 0) {
        out += '0'; // no "-0"
        return;
    }
    const unsigned long long m = static_cast<unsigned long long>(k < 0 ? -k : k);
    char all[24];
    const auto [allEnd, allEc] = std::to_chars(all, all + sizeof all, m);
    const int count = static_cast<int>(allEnd - all);
    int significant = count;
    // Trailing zeros carry no information in a fraction or a mantissa; the first digit is kept in
    // any case.
    while (significant > 1 && all[significant - 1] == '0')
        --significant;
    // The decimal exponent of v itself: count - 1 is that of k, and 3 takes back the factor of
    // 1000. For 12500 this is 5 - 1 - 3 = 1.
    const int exponent = count - 1 - 3;
    // The last three digits of k lie after the point. For 0.005, k is 5, and 1 - (1 - 3) = 3
    // digits are needed, including the two leading zeros.
    const int fraction = std::max(0, significant - (count - 3)); // digits after the point
    const int integerDigits = std::max(1, count - 3);
    const int fixedLength = integerDigits + (fraction ? 1 + fraction : 0);
    const int exponentDigits = std::abs(exponent) >= 100 ? 3 : 2;
    // Counts the digits, a point if there is more than one digit, the "e" with its sign, and the
    // exponent's digits. The minus sign is left out of both lengths since it adds the same to
    // each.
    const int scientificLength = significant + (significant > 1 ? 1 : 0) + 2 + exponentDigits;
    if (k < 0) out += '-';
    // A tie goes to fixed notation, as in std::to_chars. 100000 takes 6 characters fixed and 5 as
    // "1e+05", so it is written the second way; 0.005 takes 5 either way and stays fixed.
    if (scientificLength < fixedLength) {
        out += all[0];
        if (significant > 1) {
            out += '.';
            out.append(all + 1, static_cast<std::size_t>(significant - 1));
        }
        out += exponent < 0 ? "e-" : "e+";
        const int e = std::abs(exponent);
        // The exponent has at least two digits, which scientificLength relies on.
        if (e < 10) out += '0';
        char ebuf[8];
        const auto [eEnd, eEc] = std::to_chars(ebuf, ebuf + sizeof ebuf, e);
        out.append(ebuf, eEnd);
        return;
    }
    // Uses the digits up to the point with their trailing zeros, so 10 (k = 10000) gives "10" and
    // not "1".
    if (count > 3)
        out.append(all, static_cast<std::size_t>(count - 3));
    else
        out += '0';
    if (fraction) {
        out += '.';
        // Runs only when k has fewer than three digits: for k = 5 it starts at -2 and adds two
        // zeros, making "0.00" before the 5.
        for (int i = count - 3; i < 0; ++i)
            out += '0';
        const int from = std::max(0, count - 3);
        out.append(all + from, static_cast<std::size_t>(significant - from));
    }
}

// Returns the text with its surrounding quotes, so callers add none of their own.
std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    appendUtf8(out, text, [](std::string& o, char c) {
        if (c == '"' || c == '\\') {
            o += '\\';
            o += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
            o += buf;
        } else {
            o += c;
        }
    });
    out += '"';
    return out;
}

// Rebuilds the text only when the SoC differs from the last one written. The reference points at
// the cached string, so it lasts only as long as this object, and a call with another SoC changes
// what it refers to.
const std::string& SocJson::of(const SocInfo& soc)
{
    // written_ is needed because a default SocInfo would equal the initial soc_ and return the
    // still empty text.
    if (written_ && soc == soc_) return json_;
    std::string o;
    o += "{\"chip_name\":";
    o += jsonString(soc.chipName);
    o += ",\"mac_model\":";
    o += jsonString(soc.macModel);
    o += ",\"memory_gb\":";
    appendJsonUnsigned(o, std::uint64_t{soc.memoryGb});
    o += ",\"ecpu_cores\":";
    appendJsonUnsigned(o, std::uint64_t{soc.ecpuCores});
    o += ",\"pcpu_cores\":";
    appendJsonUnsigned(o, std::uint64_t{soc.pcpuCores});
    o += ",\"gpu_cores\":";
    appendJsonUnsigned(o, std::uint64_t{soc.gpuCores});
    o += ",\"ecpu_label\":";
    o += jsonString(soc.ecpuLabel);
    o += ",\"pcpu_label\":";
    o += jsonString(soc.pcpuLabel);
    o += ",\"ecpu_freqs\":";
    appendSteps(o, soc.ecpuFreqs);
    o += ",\"pcpu_freqs\":";
    appendSteps(o, soc.pcpuFreqs);
    o += ",\"gpu_freqs\":";
    appendSteps(o, soc.gpuFreqs);
    o += '}';
    json_ = std::move(o);
    soc_ = soc;
    written_ = true;
    return json_;
}

// The same socJson should be passed for successive samples; a fresh one gives the same text but
// formats the SoC again.
std::string toJson(const Sample& s, SocJson& socJson)
{
    std::string o;
    o.reserve(1024);
    o += "{\"temp\":{\"cpu_temp_avg\":";
    appendJsonNumber(o, s.cpuTempAvg);
    o += ",\"gpu_temp_avg\":";
    appendJsonNumber(o, s.gpuTempAvg);
    o += "},\"memory\":{\"ram_total\":";
    appendJsonUnsigned(o, s.ramTotal);
    o += ",\"ram_usage\":";
    appendJsonUnsigned(o, s.ramUsage);
    o += ",\"swap_total\":";
    appendJsonUnsigned(o, s.swapTotal);
    o += ",\"swap_usage\":";
    appendJsonUnsigned(o, s.swapUsage);
    o += "},\"ecpu_usage\":";
    appendPair(o, s.ecpuFreqMHz, s.ecpuUsage);
    o += ",\"pcpu_usage\":";
    appendPair(o, s.pcpuFreqMHz, s.pcpuUsage);
    o += ",\"cpu_usage_pct\":";
    appendJsonNumber(o, s.cpuUsage);
    o += ",\"gpu_usage\":";
    appendPair(o, s.gpuFreqMHz, s.gpuUsage);
    const std::pair<const char*, double> powers[] = {
        {"cpu_power", s.cpuPower},        {"gpu_power", s.gpuPower}, {"ane_power", s.anePower},
        {"all_power", s.allPower},        {"sys_power", s.sysPower}, {"ram_power", s.ramPower},
        {"gpu_ram_power", s.gpuRamPower},
    };
    for (const auto& [key, value] : powers) {
        o += ",\"";
        o += key;
        o += "\":";
        appendJsonNumber(o, value);
    }
    // Left out entirely when unmeasured, so an empty fan list means that no fans were found, not
    // that nobody looked.
    if (!s.unmeasured.fans) {
        appendKey(o, wire::key::fans);
        o += '{';
        appendKey(o, wire::key::maxRpm, true);
        appendJsonUnsigned(o, s.fans.maxRpm);
        appendKey(o, wire::key::fans);
        o += '[';
        for (const FanSpeed& f : s.fans.fans) {
            // The last character tells whether this is the first fan: after "[" no comma is due,
            // after a previous entry's "}" one is.
            o += o.back() == '[' ? "{\"name\":" : ",{\"name\":";
            o += jsonString(f.name);
            o += ",\"rpm\":";
            appendJsonUnsigned(o, f.rpm);
            o += '}';
        }
        o += "]}";
    }
    if (!s.unmeasured.diskIo) {
        appendKey(o, wire::key::diskIo);
        o += '{';
        appendKey(o, wire::key::readBps, true);
        appendJsonNumber(o, s.diskIo.readBps);
        appendKey(o, wire::key::writeBps);
        appendJsonNumber(o, s.diskIo.writeBps);
        o += ",\"read_bytes\":";
        appendJsonUnsigned(o, s.diskIo.readBytes);
        o += ",\"write_bytes\":";
        appendJsonUnsigned(o, s.diskIo.writeBytes);
        o += '}';
    }
    o += ",\"soc\":";
    o += socJson.of(s.soc);
    o += ",\"gpus\":[";
    for (std::size_t i = 0; i < s.gpus.size(); ++i) {
        if (i) o += ',';
        appendGpu(o, s.gpus[i]);
    }
    o += ']';
    // shownGpu() gives -1 for an empty list; the key is then omitted, so a gpu_shown that is
    // present is a valid index into "gpus".
    if (s.gpuShown >= 0 && static_cast<std::size_t>(s.gpuShown) < s.gpus.size()) {
        o += ",\"gpu_shown\":";
        appendJsonUnsigned(o, static_cast<std::uint64_t>(s.gpuShown));
    }
    if (s.npu) {
        o += ",\"npu\":{\"usage\":";
        appendJsonNumber(o, s.npu->usage);
        o += ",\"name\":";
        o += jsonString(s.npu->name);
        o += '}';
    }
    appendReadings(o, s);
    o += ",\"";
    o += wire::key::unmeasured;
    o += "\":[";
    using wire::Missing;
    // Indexed by the Missing value, so names come out in that numbering and not in the order of
    // the calls below; kMissingNames has to follow the same numbering.
    std::array<bool, wire::kMissingCount> missing{};
    // BatteryLevel is set only when there is a battery without a level; a machine with no battery
    // lists Battery alone. A Missing value that is never set here stays false and is not reported.
    const auto set = [&missing](Missing m, bool is) { missing[static_cast<std::size_t>(m)] = is; };
    set(Missing::CpuTemp, s.unmeasured.cpuTemp);
    set(Missing::GpuTemp, s.unmeasured.gpuTemp);
    set(Missing::Power, s.unmeasured.power);
    set(Missing::SysPower, s.unmeasured.sysPower);
    set(Missing::Gpu, s.unmeasured.gpu);
    set(Missing::Ane, s.unmeasured.ane);
    set(Missing::MemoryKind, s.unmeasured.memoryKind);
    set(Missing::Network, !s.network);
    set(Missing::Battery, !s.battery);
    set(Missing::BatteryLevel, s.battery && !s.battery->level);
    set(Missing::Disk, !s.disk);
    set(Missing::Fans, s.unmeasured.fans);
    set(Missing::DiskIo, s.unmeasured.diskIo);
    bool first = true;
    for (std::size_t i = 0; i < wire::kMissingCount; ++i) {
        if (!missing[i]) continue;
        if (!first) o += ',';
        first = false;
        o += '"';
        o += wire::kMissingNames[i];
        o += '"';
    }
    o += "]}";
    return o;
}

// For one-off use: the cache dies with the call, so the SoC part is written anew each time.
std::string toJson(const Sample& s)
{
    SocJson soc;
    return toJson(s, soc);
}

} // namespace server
