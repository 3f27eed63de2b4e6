#pragma once

#include "server/readers/Roots.h"

#include <cstdint>
#include <optional>
#include <string>

namespace server {

// A neural processing unit on the accel class: Intel's intel_vpu (Meteor Lake and
// later), AMD's amdxdna. Its load comes from the busy time the driver keeps.
struct NpuSource {
    std::string name;
    std::string driver;
    std::string busyPath; // npu_busy_time_us; empty when the driver keeps none
};

// The first accel device of a driver we know.
std::optional<NpuSource> discoverNpu(const Roots& roots);

} // namespace server
