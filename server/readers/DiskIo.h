#pragma once

#include "server/readers/Roots.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// The whole disks among the block devices of a /proc/diskstats text, as the
// kernel names them. Partitions are left out (their bytes are their disk's),
// and so are virtual devices (loop, RAM disks, device-mapper, software RAID,
// network block devices), whose bytes reach a disk below them or none at all,
// and optical and floppy drives.
std::vector<std::string> discoverDisks(const Roots& roots, std::string_view diskstats);

struct DiskBytes {
    std::uint64_t read = 0;
    std::uint64_t written = 0;
};

// The disks' byte counters in a diskstats text, in the order of `disks`; none
// for a disk the text does not hold.
std::vector<std::optional<DiskBytes>> parseDiskStats(std::string_view text,
                                                     const std::vector<std::string>& disks);

// Bytes counted over readings of the disks' counters. A disk's first reading (at
// start, or a disk added since) adds nothing, nor does a counter that steps back
// (a disk removed and added again): the next reading counts from there.
class DiskTotals {
public:
    // Folds in one reading; returns what it added.
    DiskBytes add(const std::vector<std::string>& disks, const std::vector<std::optional<DiskBytes>>& values);
    // Everything added, over all disks.
    const DiskBytes& all() const { return all_; }
    // A disk's counter, never stepping back: its first reading and all it added since.
    DiskBytes of(const std::string& disk) const;

private:
    struct Counter {
        DiskBytes last;
        DiskBytes sum;
    };
    std::map<std::string, Counter, std::less<>> disks_;
    DiskBytes all_;
};

// The figures of one sample: bytes per second over its window, bytes since start.
struct DiskIo {
    double readBps = 0;
    double writeBps = 0;
    std::uint64_t readBytes = 0;
    std::uint64_t writeBytes = 0;
};

DiskIo diskIo(const DiskBytes& window, const DiskBytes& total, double seconds);

} // namespace server
