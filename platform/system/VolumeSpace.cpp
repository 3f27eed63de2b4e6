/*
 * Turns the block counts of statvfs() into bytes.
 */
#include "platform/system/VolumeSpace.h"

#include <QFile>

#include <algorithm>

#include <sys/statvfs.h>

VolumeSpace volumeSpaceOf(const struct statvfs& st)
{
    VolumeSpace v;
    v.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    // Capped so that free never exceeds total; the cast comes first so that the product is
    // computed in 64 bits.
    v.freeBytes = static_cast<std::uint64_t>(std::min(st.f_bavail, st.f_blocks)) * st.f_frsize;
    return v;
}

std::optional<VolumeSpace> volumeSpace(const QString& path)
{
    struct statvfs st {};
    if (path.isEmpty() || statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return volumeSpaceOf(st);
}
