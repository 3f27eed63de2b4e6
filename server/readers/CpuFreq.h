#pragma once

#include "server/readers/Roots.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// One cpufreq policy: a group of CPUs that share a clock.
struct FreqPolicy {
    std::vector<int> cpus;
    std::string curFreqPath; // scaling_cur_freq, kHz
    std::vector<std::uint32_t> stepsMHz;
};

std::vector<FreqPolicy> discoverFreqPolicies(const Roots& roots);

// kHz values in any order (acpi-cpufreq lists them descending) to MHz steps,
// ascending and without duplicates.
std::vector<std::uint32_t> stepsFromKHz(const std::vector<std::uint64_t>& khz);
std::vector<std::uint64_t> parseNumberList(std::string_view text);
// Union of two ascending step lists.
std::vector<std::uint32_t> mergeSteps(const std::vector<std::uint32_t>& a,
                                      const std::vector<std::uint32_t>& b);

} // namespace server
