/*
 * Turns the block counts from statvfs into bytes, or gives none for an empty path or a failed
 * call.
 */
#include "platform/system/VolumeSpace.h"

#include <QFile>

#include <algorithm>

#include <sys/statvfs.h>

std::optional<VolumeSpace> volumeSpace(const QString& path)
{
    struct statvfs st {};
    if (path.isEmpty() || statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // Blocks are counted in f_frsize units; f_bavail leaves out root's reserve.
    VolumeSpace v;
    v.freeBytes = static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
    v.totalBytes = static_cast<std::uint64_t>(st.f_blocks) * st.f_frsize;
    // The clamp keeps the unsigned subtraction from wrapping should more blocks be free than
    // exist.
    v.usedBytes = static_cast<std::uint64_t>(st.f_blocks - std::min(st.f_bfree, st.f_blocks)) * st.f_frsize;
    return v;
}
