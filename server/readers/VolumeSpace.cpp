/*
 * Turns the block counts of statvfs into total and free bytes.
 */
#include "server/readers/VolumeSpace.h"

#include <algorithm>
#include <sys/statvfs.h>

namespace server {

VolumeSpace volumeSpaceOf(const struct statvfs& st)
{
    VolumeSpace v;
    v.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    // The cap keeps free from exceeding total, so total minus free cannot wrap below zero.
    v.freeBytes = static_cast<std::uint64_t>(std::min(st.f_bavail, st.f_blocks)) * st.f_frsize;
    return v;
}

std::optional<VolumeSpace> volumeSpace(const std::string& path)
{
    struct statvfs st {};
    if (path.empty() || ::statvfs(path.c_str(), &st) != 0) return std::nullopt;
    return volumeSpaceOf(st);
}

} // namespace server
