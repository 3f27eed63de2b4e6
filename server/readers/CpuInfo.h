#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

struct CpuInfo {
    std::string modelName; // first "model name" (x86); empty on arm64
    // "cpu MHz" by processor number, 0 where absent (arm64 has none).
    std::vector<double> mhz;
    // x86 without APERF/MPERF (most VMs) reports the constant TSC rate as
    // "cpu MHz": then there is no point in reading it again.
    bool mhzIsStatic = false;
};

CpuInfo parseCpuInfo(std::string_view text);

// The highest CPU number a list may name (the kernel's NR_CPUS limit is far below).
inline constexpr std::uint64_t kMaxCpu = 65535;

// A kernel cpulist such as "0-3,8,10-11" (or space separated, as in related_cpus):
// ascending, each CPU once; ranges beyond kMaxCpu and junk are skipped.
std::vector<int> parseCpuList(std::string_view text);

} // namespace server
