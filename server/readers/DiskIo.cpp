/*
 * Picks the physical disks out of a diskstats text and turns their counters into rates and running
 * totals. discoverDisks yields the names, parseDiskStats yields the counters at the same indexes,
 * and DiskTotals::add folds the two lists together; diskIo then shapes a window's step and a total
 * into one sample. DiskTotals alone keeps state between readings.
 */
#include "server/readers/DiskIo.h"

#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <algorithm>
#include <unistd.h>

namespace server {
namespace {

// diskstats counts sectors of 512 bytes, whatever the device's own sector size.
constexpr std::uint64_t kSectorBytes = 512;

bool isVirtualName(std::string_view name)
{
    for (std::string_view prefix : {"loop", "ram", "zram", "dm-", "md", "nbd", "sr", "fd"})
        if (startsWith(name, prefix)) return true;
    return false;
}

// The block device's sysfs node is a link into /sys/devices; devices without a
// parent (in a recorded tree, a plain directory) are under devices/virtual/.
bool isVirtualNode(const Roots& roots, const std::string& sysName)
{
    // readlink adds no terminating zero, so the text is bounded by the length it returns.
    char target[4096];
    const std::string node = roots.sys + "/class/block/" + sysName;
    const ssize_t n = ::readlink(node.c_str(), target, sizeof target);
    // On a plain directory readlink fails with -1, and the check of devices/virtual below decides.
    if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)).find("/devices/virtual/") !=
                     std::string_view::npos)
        return true;
    return exists(roots.sys + "/devices/virtual/block/" + sysName);
}

// A diskstats line's name and its read and written bytes.
struct Line {
    // A view into the parsed text, valid only as long as that text lives.
    std::string_view name;
    std::optional<DiskBytes> bytes;
};

Line parseLine(std::string_view line)
{
    // major minor name, then reads, reads merged, sectors read, ms reading,
    // writes, writes merged, sectors written, ...
    std::string_view fields[10];
    std::size_t count = 0;
    while (count < std::size(fields)) {
        fields[count] = nextField(line, " \t");
        if (fields[count].empty()) break;
        ++count;
    }
    Line out;
    if (count < 3) return out;
    out.name = fields[2];
    // A line of three to nine fields has a name but no bytes: discoverDisks skips it, and
    // parseDiskStats leaves its disk without a value.
    if (count < 10) return out;
    const auto read = parseU64(fields[5]);
    const auto written = parseU64(fields[9]);
    // 2048 sectors become 1048576 bytes. If either number is unreadable, neither is used.
    if (read && written) out.bytes = DiskBytes{*read * kSectorBytes, *written * kSectorBytes};
    return out;
}

std::uint64_t counted(std::uint64_t before, std::uint64_t after)
{
    // Without the check, 1000 followed by 200 would wrap around to a huge unsigned step.
    return after >= before ? after - before : 0;
}

} // namespace

std::vector<std::string> discoverDisks(const Roots& roots, std::string_view diskstats)
{
    std::vector<std::string> disks;
    forEachLine(diskstats, [&](std::string_view text) {
        const Line line = parseLine(text);
        if (line.name.empty() || !line.bytes || isVirtualName(line.name)) return;
        // sysfs spells a "/" in a device's name (cciss/c0d0) as "!".
        std::string sysName(line.name);
        std::replace(sysName.begin(), sysName.end(), '/', '!');
        const std::string node = roots.sys + "/class/block/" + sysName;
        if (!exists(node) || exists(node + "/partition") || isVirtualNode(roots, sysName)) return;
        // The list keeps the kernel's spelling with "/", since parseDiskStats compares it with the
        // text; "!" serves the sysfs paths only. The name is copied, so the list outlives the
        // text.
        if (std::find(disks.begin(), disks.end(), line.name) == disks.end()) disks.emplace_back(line.name);
    });
    return disks;
}

std::vector<std::optional<DiskBytes>> parseDiskStats(std::string_view text,
                                                     const std::vector<std::string>& disks)
{
    std::vector<std::optional<DiskBytes>> out(disks.size());
    if (disks.empty()) return out;
    forEachLine(text, [&](std::string_view lineText) {
        const Line line = parseLine(lineText);
        const auto it = std::find(disks.begin(), disks.end(), line.name);
        // The position in the list is the slot in the result. If a name repeats, the later line
        // wins.
        if (it != disks.end()) out[static_cast<std::size_t>(it - disks.begin())] = line.bytes;
    });
    return out;
}

DiskBytes DiskTotals::add(const std::vector<std::string>& disks,
                          const std::vector<std::optional<DiskBytes>>& values)
{
    DiskBytes added;
    for (std::size_t i = 0; i < disks.size() && i < values.size(); ++i) {
        // The disk's last counter stays as it was, so the next reading that has a value covers the
        // whole gap.
        if (!values[i]) continue;
        const DiskBytes& now = *values[i];
        // Readings of 1000, 1500, 200 and 300 make this disk's sum 1000, 1500, 1500 and 1600,
        // while all_ gains 500, 0 and 100: the first reading goes into the sum but not into what
        // was added.
        auto [it, first] = disks_.try_emplace(disks[i], Counter{now, now});
        if (first) continue;
        Counter& c = it->second;
        const DiskBytes step{counted(c.last.read, now.read), counted(c.last.written, now.written)};
        c.sum.read += step.read;
        c.sum.written += step.written;
        // Stored even after a step back, so that counting resumes from the lower value.
        c.last = now;
        added.read += step.read;
        added.written += step.written;
    }
    all_.read += added.read;
    all_.written += added.written;
    return added;
}

DiskBytes DiskTotals::of(const std::string& disk) const
{
    const auto it = disks_.find(disk);
    return it == disks_.end() ? DiskBytes{} : it->second.sum;
}

DiskIo diskIo(const DiskBytes& window, const DiskBytes& total, double seconds)
{
    DiskIo io;
    // A window of no length leaves the rates at 0 instead of dividing by zero; the totals are
    // filled in regardless.
    if (seconds > 0) {
        io.readBps = static_cast<double>(window.read) / seconds;
        io.writeBps = static_cast<double>(window.written) / seconds;
    }
    io.readBytes = total.read;
    io.writeBytes = total.written;
    return io;
}

} // namespace server
