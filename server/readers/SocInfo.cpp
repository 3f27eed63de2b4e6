/*
 * Names the computer and its processor and works out its installed memory from files under the
 * given Roots. Each reader tries its sources from the most specific to the most general and ends
 * in a fallback, so it returns a value even when no file can be read. The text rules
 * (placeholders, padding, NUL-separated lists) sit in helpers and in functions that touch no
 * files, which the readers feed with what they read.
 */
#include "server/readers/SocInfo.h"

#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace server {
namespace {

std::string lowered(std::string_view s)
{
    std::string lower(s);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return lower;
}

// Board makers leave these in the fields they did not fill in.
bool isPlaceholder(std::string_view s)
{
    // Entries must be lower case, since they are compared with the lowered text, and they match
    // the whole string only: "None" is a placeholder, "Nonesuch 5" is not.
    static constexpr std::string_view placeholders[] = {
        "to be filled by o.e.m.", "o.e.m.",         "system product name", "system version",
        "system manufacturer",    "default string", "not applicable",      "not specified",
        "type1productconfigid",   "none",           "unknown",             "x.x"};
    const std::string lower = lowered(s);
    return lower.empty() || std::find(std::begin(placeholders), std::end(placeholders), lower) !=
                                std::end(placeholders);
}

// Firmware strings are padded with spaces, sometimes inside too: one space between words.
std::string collapsed(std::string_view s)
{
    std::string out;
    for (std::string_view word : splitFields(s, " \t\n\r\v\f")) {
        if (!out.empty()) out += ' ';
        out.append(word);
    }
    return out;
}

// The views point into bytes, which must outlive them. The separator needs its explicit length of
// 1: built from the bare literal, the view would end at the NUL and be empty.
std::vector<std::string_view> deviceTreeStrings(std::string_view bytes)
{
    std::vector<std::string_view> out;
    for (std::string_view part : splitFields(bytes, std::string_view("\0", 1)))
        if (!trim(part).empty()) out.push_back(trim(part));
    return out;
}

// Both paths lead to the same tree; the one under sys is tried only when the one under proc cannot
// be read.
std::optional<std::string> readDeviceTree(const Roots& roots, const std::string& name)
{
    auto bytes = readFile(roots.proc + "/device-tree/" + name, 4096);
    if (!bytes) bytes = readFile(roots.sys + "/firmware/devicetree/base/" + name, 4096);
    return bytes;
}

} // namespace

std::string dmiModel(const DmiNames& names)
{
    const std::string vendor = collapsed(names.sysVendor);
    std::string model = collapsed(names.productName);
    // Lenovo writes a machine-type code as the product ("20QDCTO1WW") and the
    // readable name as its version ("ThinkPad X1 Carbon 7th").
    if (lowered(vendor) == "lenovo" && !isPlaceholder(collapsed(names.productVersion)))
        model = collapsed(names.productVersion);
    // Maker and model change together: when the product is a placeholder such as "System Product
    // Name", the board's name comes with the board's vendor, never with the system's.
    std::string maker = vendor;
    if (isPlaceholder(model)) {
        model = collapsed(names.boardName);
        maker = collapsed(names.boardVendor);
    }
    if (isPlaceholder(model)) return {};
    // The maker once: "HP EliteBook 840 G8", not "HP HP EliteBook 840 G8".
    if (isPlaceholder(maker) || startsWith(lowered(model), lowered(maker))) return model;
    return maker + ' ' + model;
}

std::string lastDeviceTreeString(std::string_view bytes)
{
    const auto parts = deviceTreeStrings(bytes);
    return parts.empty() ? std::string() : std::string(parts.back());
}

std::string firstDeviceTreeString(std::string_view bytes)
{
    const auto parts = deviceTreeStrings(bytes);
    return parts.empty() ? std::string() : std::string(parts.front());
}

std::string readMachineModel(const Roots& roots)
{
    // An ARM board's device tree names the board; the DMI tables that some of their
    // firmwares add carry generic strings.
    if (auto dt = readDeviceTree(roots, "model")) {
        std::string m = collapsed(firstDeviceTreeString(*dt));
        if (!m.empty()) return m;
    }
    const std::string dmi = roots.sys + "/class/dmi/id/";
    const auto field = [&](const char* name) { return readTrimmed(dmi + name).value_or(""); };
    // The order must match the members of DmiNames. Its views point at temporary strings that live
    // until the end of this statement, long enough for dmiModel, which returns a string of its
    // own.
    const std::string model = dmiModel({field("sys_vendor"), field("product_name"), field("product_version"),
                                        field("board_vendor"), field("board_name")});
    if (!model.empty()) return model;
    auto arch = readTrimmed(roots.proc + "/sys/kernel/arch");
    if (!arch || arch->empty()) {
        utsname u{};
        if (::uname(&u) == 0) arch = u.machine;
    }
    return "Linux " + arch.value_or("computer");
}

std::string readChipName(const Roots& roots, const std::string& cpuinfoModelName)
{
    if (!cpuinfoModelName.empty()) return cpuinfoModelName;
    if (auto dt = readDeviceTree(roots, "compatible")) {
        // A "compatible" list runs from the most specific entry to the most general, so the board
        // comes first and the chip last.
        std::string c = lastDeviceTreeString(*dt);
        if (!c.empty()) return c;
    }
    return "Unknown";
}

std::uint16_t readInstalledMemoryGb(const Roots& roots, std::uint64_t memTotalBytes)
{
    constexpr std::uint64_t gib = 1ull << 30;
    std::uint64_t bytes = 0;
    const std::string base = roots.sys + "/devices/system/memory/";
    if (auto sizeText = readTrimmed(base + "block_size_bytes")) {
        std::uint64_t blockSize = 0;
        const char* end = sizeText->data() + sizeText->size();
        // The kernel writes the block size in hexadecimal without a prefix: "8000000" is 134217728
        // bytes, 128 MiB. Text that does not parse to its end gives 0, which leads to the MemTotal
        // fallback.
        if (std::from_chars(sizeText->data(), end, blockSize, 16).ptr != end) blockSize = 0;
        std::uint64_t online = 0;
        if (blockSize > 0)
            for (const std::string& name : listDir(base))
                if (startsWith(name, "memory") &&
                    readTrimmed(base + name + "/state").value_or("") == "online")
                    ++online;
        // Dividing first shows whether the product would overflow; online > 0 has to be tested
        // before it, as it is the divisor.
        if (online > 0 && blockSize <= UINT64_MAX / online) bytes = online * blockSize;
    }
    // Blocks round to the nearest GiB: 127 of 128 MiB are 15.875 GiB and give 16. MemTotal falls
    // short, so it rounds up: 15.2 GiB also gives 16.
    const std::uint64_t gb = bytes > 0 ? (bytes + gib / 2) / gib : (memTotalBytes + gib - 1) / gib;
    // Capped before the cast, which would otherwise wrap 65536 to 0.
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(gb, 65535));
}

} // namespace server
