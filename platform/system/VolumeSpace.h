#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct VolumeSpace {
    std::uint64_t freeBytes = 0;  // what the user may still write (df's "Avail")
    std::uint64_t totalBytes = 0;
    std::uint64_t usedBytes = 0;  // df's "Used": root's reserve is neither used nor free
};

// Sizes of the file system holding `path`; none if it cannot be asked.
std::optional<VolumeSpace> volumeSpace(const QString& path);
