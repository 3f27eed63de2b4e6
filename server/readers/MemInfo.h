#pragma once

#include <cstdint>
#include <string_view>

namespace server {

struct MemInfo {
    std::uint64_t ramTotal = 0; // bytes
    std::uint64_t ramUsage = 0;
    std::uint64_t swapTotal = 0;
    std::uint64_t swapUsage = 0;
};

// /proc/meminfo: used = MemTotal - MemAvailable, as free(1) counts it.
MemInfo parseMemInfo(std::string_view text);

} // namespace server
