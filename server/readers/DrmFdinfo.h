#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// One engine class of a DRM client, as its fdinfo tells it: i915 and amdgpu count
// busy time ("drm-engine-render: 9288864723 ns"), xe counts GPU cycles against the
// GPU's own timestamp ("drm-cycles-rcs" over "drm-total-cycles-rcs").
struct DrmEngine {
    std::string name;
    std::uint64_t busyNs = 0;
    std::uint64_t cycles = 0;
    std::uint64_t totalCycles = 0;
    std::uint32_t capacity = 1; // engines of the class ("drm-engine-capacity-<class>")
    bool hasBusy = false;
    bool hasCycles = false; // both cycle figures are there
};

// The drm-* lines of /proc/<pid>/fdinfo/<fd> for a DRM device file
// (the kernel's Documentation/gpu/drm-usage-stats.rst).
struct DrmFdinfo {
    std::string driver;
    std::string pdev; // the PCI slot, "0000:00:02.0"
    std::uint64_t clientId = 0;
    std::vector<DrmEngine> engines;
};

// None unless the text names a driver and a client: any other file, or a descriptor
// number since reused for one.
std::optional<DrmFdinfo> parseDrmFdinfo(std::string_view text);

// Busy share of one engine class between two readings of the same client, 0..1 for
// the class's engines together; none when the two cannot be compared.
std::optional<double> engineShare(const DrmEngine& before, const DrmEngine& after, double seconds);

} // namespace server
