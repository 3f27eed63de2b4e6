#pragma once

#include "server/readers/Roots.h"

#include <string>
#include <string_view>
#include <vector>

// What kind of medium holds a volume, from the block devices in sysfs.
namespace server {

enum class StorageMedium { SolidState, Rotational, Unknown };

// "ssd", "hdd" or "unknown", as the samples carry it.
const char* mediumName(StorageMedium m);

// The sources of the mounts with this device number in mountinfo's text, in its
// order (the last is the visible one), their octal escapes undone.
// "36 35 0:31 / /home rw,relatime shared:1 - btrfs /dev/nvme0n1p2 rw,..."
std::vector<std::string> mountSources(std::string_view mountinfo, unsigned major, unsigned minor);

// <sys>/dev/block/MAJOR:MINOR resolved (a folder such as
// /sys/devices/.../block/nvme0n1/nvme0n1p2); empty when there is none.
std::string blockDeviceNode(unsigned major, unsigned minor, const Roots& roots);
// For a device number with no block device behind it (btrfs subvolumes, overlay): the
// block device named as the source of that mount in <proc>/self/mountinfo, its links
// followed in <dev>.
std::string blockDeviceNodeOfMount(unsigned major, unsigned minor, const Roots& roots);
// The block device holding the file system with this device number: either of the two.
std::string blockDeviceNodeOf(unsigned major, unsigned minor, const Roots& roots);

// Follows a partition to its disk and a device-mapper or md device to the disks
// under it. NVMe or a non-rotational queue is solid state; loop and virtual disks are
// Unknown, since their rotational flag only repeats a default. A volume spread over
// several disks is as slow as its slowest one.
StorageMedium storageMediumOfNode(const std::string& node);

} // namespace server
