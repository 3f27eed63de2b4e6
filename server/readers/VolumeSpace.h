#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct statvfs;

namespace server {

// The sizes of one file system, on one basis: free is what the user may still write
// (df's "Avail", f_bavail), and everything else counts as used, root's reserve
// included, since the user cannot write there either. So free + used = total, and
// "70 GB free of 252 GB" reads "72% used". (df's "Use%" leaves the reserve out of
// both, used / (used + avail): beside free-of-total it reads as a contradiction on a
// volume with a large reserve.)
struct VolumeSpace {
    std::uint64_t freeBytes = 0;
    std::uint64_t totalBytes = 0;
};

// The sizes from what statvfs reports; blocks are counted in f_frsize units.
VolumeSpace volumeSpaceOf(const struct statvfs& st);
// Sizes of the file system holding `path`; none if it cannot be asked.
std::optional<VolumeSpace> volumeSpace(const std::string& path);

} // namespace server
