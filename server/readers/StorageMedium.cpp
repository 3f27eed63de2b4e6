/*
 * Finds out whether a volume lies on solid-state or rotational disks by following sysfs. A device
 * number is first turned into a sysfs node, directly or through the mount table;
 * storageMediumOfNode then walks from that node down to the whole disks beneath it and merges
 * their kinds into one answer. An empty string stands for "not found" throughout, and an empty
 * node ends as Unknown. Paths are resolved before they are taken apart, because the parent of a
 * link is not the parent of its target.
 */
#include "server/readers/StorageMedium.h"

#include "figures/Wire.h"

#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace server {
namespace {

// The path with every link resolved; empty when it does not exist.
std::string canonical(const std::string& path)
{
    char buf[PATH_MAX];
    return ::realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

std::string_view lastComponent(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view parentOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Octal escapes in mountinfo fields ("\040" for a space).
std::string unescapeMountField(std::string_view field)
{
    std::string out;
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                // "\040" gives 0 * 64 + 4 * 8 + 0 = 32, a space. The mask keeps values above
                // "\377" within a byte.
                out += static_cast<char>(((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0')) & 0xFF);
                // With the loop's own step this passes all four characters. The decoded one is not
                // looked at again, so "\134040" comes out as a literal "\040".
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

enum class Leaf { SolidState, Rotational, Unknown };

// Takes a whole disk, not a partition: queue/rotational exists only in the disk's own directory. A
// missing or unreadable flag gives Unknown.
Leaf classifyDisk(const std::string& disk)
{
    const std::string_view name = lastComponent(disk);
    if (startsWith(name, "nvme")) return Leaf::SolidState;
    // Loop devices sit on a file; virtio and Xen disks only repeat a default flag.
    for (const char* prefix : {"loop", "vd", "xvd", "nbd", "ram", "zram"})
        if (startsWith(name, prefix)) return Leaf::Unknown;
    const auto rotational = readTrimmed(disk + "/queue/rotational");
    if (rotational == "0") return Leaf::SolidState;
    if (rotational == "1") return Leaf::Rotational;
    return Leaf::Unknown;
}

// Every disk under `node`; `depth` guards against a cycle in a broken tree.
void collectDisks(const std::string& node, std::vector<std::string>& disks, int depth)
{
    if (node.empty() || depth > 16) return;
    const std::vector<std::string> slaves = listDir(node + "/slaves");
    if (!slaves.empty()) {
        // Device-mapper and RAID volumes list what they are built on under slaves. The entries are
        // links, resolved so that a partition's parent is its disk and not the slaves directory.
        for (const std::string& slave : slaves)
            collectDisks(canonical(node + "/slaves/" + slave), disks, depth + 1);
        return;
    }
    if (exists(node + "/partition")) {
        // In sysfs a partition's directory lies inside its disk's: .../block/sda/sda2 leads to
        // .../block/sda.
        collectDisks(std::string(parentOf(node)), disks, depth + 1);
        return;
    }
    // Two partitions of one disk under the same volume count as one disk.
    if (std::find(disks.begin(), disks.end(), node) == disks.end()) disks.push_back(node);
}

} // namespace

const char* mediumName(StorageMedium m)
{
    switch (m) {
    case StorageMedium::SolidState:
        return wire::kSolidState.data();
    case StorageMedium::Rotational:
        return wire::kRotational.data();
    case StorageMedium::Unknown:
        break;
    }
    // Shared by Unknown and by any value outside the enumerators.
    return wire::kUnknownMedium.data();
}

std::vector<std::string> mountSources(std::string_view mountinfo, unsigned major, unsigned minor)
{
    const std::string wanted = std::to_string(major) + ':' + std::to_string(minor);
    std::vector<std::string> sources;
    forEachLine(mountinfo, [&](std::string_view line) {
        std::string_view rest = line;
        std::string_view field;
        // The third field is the device number: in "29 1 8:2 / / rw shared:1 - ext4 /dev/sda2 rw"
        // it is "8:2", and the source found further on is "/dev/sda2".
        for (int i = 0; i < 3; ++i)
            field = nextField(rest, " ");
        if (field != wanted) return;
        // Optional fields run up to a lone "-"; the file system type and the source follow.
        do
            field = nextField(rest, " ");
        while (!field.empty() && field != "-");
        if (field.empty()) return;
        nextField(rest, " ");
        const std::string_view source = nextField(rest, " ");
        // Sources stay in the order of the lines, repeats included; blockDeviceNodeOfMount relies
        // on that order to take the last.
        if (!source.empty()) sources.push_back(unescapeMountField(source));
    });
    return sources;
}

std::string blockDeviceNode(unsigned major, unsigned minor, const Roots& roots)
{
    return canonical(roots.sys + "/dev/block/" + std::to_string(major) + ':' + std::to_string(minor));
}

std::string blockDeviceNodeOfMount(unsigned major, unsigned minor, const Roots& roots)
{
    // A line per mount; hosts of many containers have tens of thousands.
    const auto mountinfo = readFile(roots.proc + "/self/mountinfo", 64 << 20);
    if (!mountinfo) return {};
    std::string node;
    for (const std::string& source : mountSources(*mountinfo, major, minor)) {
        // Sources such as "tmpfs" or "overlay" name no device.
        if (!startsWith(source, "/dev/")) continue;
        // /dev/mapper/root -> /dev/dm-0; /dev/disk/by-uuid/... -> /dev/sda2
        const std::string device = canonical(roots.dev + source.substr(4));
        if (device.empty()) continue;
        std::string candidate = canonical(roots.sys + "/class/block/" + std::string(lastComponent(device)));
        if (!candidate.empty()) node = std::move(candidate); // the last matching mount is the visible one
    }
    return node;
}

std::string blockDeviceNodeOf(unsigned major, unsigned minor, const Roots& roots)
{
    // Major 0 marks a device number with no block device behind it, as btrfs hands out; only the
    // mount's source leads to the disk then. The mount table also serves when sysfs has no entry
    // for a real number.
    if (major != 0) {
        std::string node = blockDeviceNode(major, minor, roots);
        if (!node.empty()) return node;
    }
    return blockDeviceNodeOfMount(major, minor, roots);
}

StorageMedium storageMediumOfNode(const std::string& node)
{
    std::vector<std::string> disks;
    collectDisks(node, disks, 0);
    // Needed because allSolid starts out true: without disks the result would be SolidState.
    if (disks.empty()) return StorageMedium::Unknown;
    bool anyRotational = false;
    bool allSolid = true;
    for (const std::string& disk : disks) {
        const Leaf leaf = classifyDisk(disk);
        anyRotational = anyRotational || leaf == Leaf::Rotational;
        allSolid = allSolid && leaf == Leaf::SolidState;
    }
    // One rotational disk decides for the whole volume, even beside an NVMe one. Solid state needs
    // every disk to be known as such: NVMe with a virtio disk gives Unknown.
    if (anyRotational) return StorageMedium::Rotational;
    return allSolid ? StorageMedium::SolidState : StorageMedium::Unknown;
}

} // namespace server
