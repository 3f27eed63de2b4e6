#pragma once

#include <string>

namespace server {

// Where the readers find the kernel's files: "/proc" and "/sys" on a live
// system, a recorded tree in tests.
struct Roots {
    std::string proc = "/proc";
    std::string sys = "/sys";
};

} // namespace server
