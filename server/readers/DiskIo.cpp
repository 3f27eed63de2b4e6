#include "server/readers/DiskIo.h"

#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <algorithm>
#include <unistd.h>

namespace server {
namespace {

// The block layer counts sectors of 512 bytes, whatever the device's own sector size.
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
    char target[4096];
    const std::string node = roots.sys + "/block/" + sysName;
    const ssize_t n = ::readlink(node.c_str(), target, sizeof target);
    if (n > 0 && std::string_view(target, static_cast<std::size_t>(n)).find("/devices/virtual/") !=
                     std::string_view::npos)
        return true;
    return exists(roots.sys + "/devices/virtual/block/" + sysName);
}

std::uint64_t counted(std::uint64_t before, std::uint64_t after)
{
    return after >= before ? after - before : 0;
}

} // namespace

std::optional<DiskBytes> parseDiskStat(std::string_view text)
{
    // reads, reads merged, sectors read, ms reading, writes, writes merged,
    // sectors written, ... (the kernel's Documentation/block/stat.rst)
    std::string_view fields[7];
    for (std::string_view& field : fields) {
        field = nextField(text);
        if (field.empty()) return std::nullopt;
    }
    const auto read = parseU64(fields[2]);
    const auto written = parseU64(fields[6]);
    if (!read || !written) return std::nullopt;
    return DiskBytes{*read * kSectorBytes, *written * kSectorBytes};
}

std::vector<Disk> discoverDisks(const Roots& roots, OpenFiles& files)
{
    std::vector<Disk> disks;
    for (const std::string& sysName : listDir(roots.sys + "/block")) {
        // sysfs spells a "/" in a device's name (cciss/c0d0) as "!".
        std::string name = sysName;
        std::replace(name.begin(), name.end(), '!', '/');
        if (isVirtualName(name)) continue;
        const std::string node = roots.sys + "/block/" + sysName;
        if (exists(node + "/partition") || isVirtualNode(roots, sysName)) continue;
        Disk disk{std::move(name), node + "/stat"};
        const auto text = files.read(disk.statPath);
        if (!text || !parseDiskStat(*text)) {
            files.close(disk.statPath);
            continue;
        }
        disks.push_back(std::move(disk));
    }
    return disks;
}

std::vector<std::optional<DiskBytes>> readDisks(OpenFiles& files, const std::vector<Disk>& disks)
{
    std::vector<std::optional<DiskBytes>> out;
    out.reserve(disks.size());
    for (const Disk& disk : disks) {
        const auto text = files.read(disk.statPath);
        out.push_back(text ? parseDiskStat(*text) : std::nullopt);
    }
    return out;
}

DiskBytes DiskTotals::add(const std::vector<Disk>& disks,
                          const std::vector<std::optional<DiskBytes>>& values)
{
    DiskBytes added;
    for (std::size_t i = 0; i < disks.size() && i < values.size(); ++i) {
        if (!values[i]) continue;
        const DiskBytes& now = *values[i];
        auto [it, first] = disks_.try_emplace(disks[i].name, Counter{now, now});
        if (first) continue;
        Counter& c = it->second;
        const DiskBytes step{counted(c.last.read, now.read), counted(c.last.written, now.written)};
        c.sum.read += step.read;
        c.sum.written += step.written;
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
    if (seconds > 0) {
        io.readBps = static_cast<double>(window.read) / seconds;
        io.writeBps = static_cast<double>(window.written) / seconds;
    }
    io.readBytes = total.read;
    io.writeBytes = total.written;
    return io;
}

} // namespace server
