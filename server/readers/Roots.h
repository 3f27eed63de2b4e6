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
    // The PCI ID database (Debian's pci.ids package), for the GPUs' names.
    std::string pciIds = "/usr/share/misc/pci.ids";
    // NVIDIA's management library, as dlopen looks for it.
    std::string nvmlLibrary = "libnvidia-ml.so.1";
};

} // namespace server
