/*
 * Works out what the computer is called, what its processor is called and how much memory is
 * installed, from files below the proc and sys roots it is given. Each reader tries its sources in
 * a fixed order and falls through when one is absent or yields nothing usable, so it returns a
 * value in every case. File access stays in the readers, while the choice between DMI fields and
 * the cutting of device-tree lists work on plain text. The one value taken from outside the roots
 * is uname's machine name, as a late fallback for the model.
 */
#include "server/SocInfo.h"

#include "server/Files.h"
#include "server/Text.h"

#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <cctype>

namespace macmon {
namespace {

// Compares the trimmed, lower-cased text with known filler values, so " Default String " counts as
// a placeholder. Empty text does too, which lets callers pass "" for a field that could not be
// read.
bool isPlaceholder(std::string_view s)
{
    std::string lower(trim(s));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.empty() || lower == "to be filled by o.e.m." || lower == "system product name"
        || lower == "default string" || lower == "not applicable" || lower == "none" || lower == "unknown";
}

std::vector<std::string_view> deviceTreeStrings(std::string_view bytes)
{
    std::vector<std::string_view> out;
    // The length 1 must be given: a view made from "\0" alone would stop at the NUL and be empty,
    // leaving no separator to split at.
    for (std::string_view part : splitFields(bytes, std::string_view("\0", 1)))
        if (!trim(part).empty())
            out.push_back(trim(part));
    return out;
}

std::optional<std::string> readDeviceTree(const Roots& roots, const std::string& name)
{
    auto bytes = readFile(roots.proc + "/device-tree/" + name, 4096);
    if (!bytes)
        bytes = readFile(roots.sys + "/firmware/devicetree/base/" + name, 4096);
    return bytes;
}

} // namespace

// The order is version (for one vendor), product, then board, each skipped when it is a
// placeholder. Product "Default string" with board "X570" gives "X570"; when nothing is usable the
// result is empty, which sends readMachineModel on to the device tree.
std::string dmiModel(std::string_view vendor, std::string_view product, std::string_view version,
                     std::string_view board)
{
    // Lenovo writes a machine-type code as the product and the readable name as its version.
    if (trim(vendor) == "LENOVO" && !isPlaceholder(version))
        return std::string(trim(version));
    if (!isPlaceholder(product))
        return std::string(trim(product));
    if (!isPlaceholder(board))
        return std::string(trim(board));
    return {};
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
    const std::string dmi = roots.sys + "/class/dmi/id/";
    const std::string model = dmiModel(readTrimmed(dmi + "sys_vendor").value_or(""),
                                       readTrimmed(dmi + "product_name").value_or(""),
                                       readTrimmed(dmi + "product_version").value_or(""),
                                       readTrimmed(dmi + "board_name").value_or(""));
    if (!model.empty())
        return model;
    if (auto dt = readDeviceTree(roots, "model")) {
        std::string m = firstDeviceTreeString(*dt);
        if (!m.empty())
            return m;
    }
    auto arch = readTrimmed(roots.proc + "/sys/kernel/arch");
    // An absent or blank arch file is replaced by uname; if that fails as well, the model reads
    // "Linux computer" or, after a blank file, just "Linux ".
    if (!arch || arch->empty()) {
        utsname u {};
        if (::uname(&u) == 0)
            arch = u.machine;
    }
    return "Linux " + arch.value_or("computer");
}

std::string readChipName(const Roots& roots, const std::string& cpuinfoModelName)
{
    if (!cpuinfoModelName.empty())
        return cpuinfoModelName;
    if (auto dt = readDeviceTree(roots, "compatible")) {
        std::string c = lastDeviceTreeString(*dt);
        if (!c.empty())
            return c;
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
        // The size is hexadecimal without a 0x prefix: "8000000" is 128 MiB. Text with anything
        // after the digits counts as size 0, which turns the block count off.
        if (std::from_chars(sizeText->data(), end, blockSize, 16).ptr != end)
            blockSize = 0;
        std::uint64_t online = 0;
        if (blockSize > 0)
            for (const std::string& name : listDir(base))
                if (startsWith(name, "memory") && readTrimmed(base + name + "/state").value_or("") == "online")
                    ++online;
        // The division tests for overflow before multiplying. If the test fails or no block is
        // online, bytes stays 0 and MemTotal is used below.
        if (online > 0 && blockSize <= UINT64_MAX / online)
            bytes = online * blockSize;
    }
    // Block totals round to the nearest GiB, while MemTotal rounds up: 15.5 GiB becomes 16.
    const std::uint64_t gb = bytes > 0 ? (bytes + gib / 2) / gib : (memTotalBytes + gib - 1) / gib;
    // Capped before narrowing, as 65536 would otherwise wrap to 0.
    return static_cast<std::uint16_t>(std::min<std::uint64_t>(gb, 65535));
}

} // namespace macmon
