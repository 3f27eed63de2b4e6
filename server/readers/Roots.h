#pragma once

#include <string>

namespace server {

// Where the readers find the kernel's files: "/proc" and "/sys" on a live
// system, a recorded tree in tests.
struct Roots {
    std::string proc = "/proc";
    std::string sys = "/sys";
    // The folder whose volume is measured: the user's home.
    std::string home = "/";
    // Where the device links that mounts name as their source are followed.
    std::string dev = "/dev";
};

} // namespace server
