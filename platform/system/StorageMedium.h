#pragma once

#include <QString>

// What kind of medium holds a volume, from the block devices in sysfs.
enum class StorageMedium { SolidState, Rotational, Unknown };

// The sysfs folder of the block device holding `path` (for example
// /sys/devices/.../block/nvme0n1/nvme0n1p2), or empty. Reads stat() and, for file
// systems with anonymous device numbers (btrfs, overlay), <root>/proc/self/mountinfo.
QString blockDeviceNodeOfPath(const QString& path, const QString& root = QStringLiteral("/"));
// <root>/sys/dev/block/MAJOR:MINOR, resolved; empty when there is none.
QString blockDeviceNode(unsigned major, unsigned minor, const QString& root = QStringLiteral("/"));
// For a device number with no block device behind it (btrfs subvolumes): the block
// device named as the source of that mount in <root>/proc/self/mountinfo.
QString blockDeviceNodeOfMount(unsigned major, unsigned minor, const QString& root = QStringLiteral("/"));

// Follows a partition to its disk and a device-mapper or md device to the disks
// under it. NVMe or a non-rotational queue is solid state; loop and virtual disks are
// Unknown, since their rotational flag only repeats a default.
StorageMedium storageMediumOfNode(const QString& node);

// The medium of the volume holding `path`. Blocking file reads: call it off the
// main thread.
StorageMedium storageMediumOfPath(const QString& path);
