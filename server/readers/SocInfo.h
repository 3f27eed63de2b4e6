#pragma once

#include "server/readers/Roots.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace server {

// The computer's model: the device-tree model on ARM boards, the DMI product with
// its maker on PCs ("Dell Inc. XPS 13 9310"), else "Linux <architecture>". The one
// reader of it: the app shows what the server reports.
std::string readMachineModel(const Roots& roots);
// The processor's name: cpuinfo's "model name" on x86, else the SoC's
// device-tree compatible string, else "Unknown".
std::string readChipName(const Roots& roots, const std::string& cpuinfoModelName);
// Installed memory from the online memory blocks; without them MemTotal
// rounded up (the kernel keeps some memory for itself, so MemTotal is short).
std::uint16_t readInstalledMemoryGb(const Roots& roots, std::uint64_t memTotalBytes);

// Pure choices behind the readers above.
struct DmiNames {
    std::string_view sysVendor, productName, productVersion, boardVendor, boardName;
};
// Empty when every name is a placeholder.
std::string dmiModel(const DmiNames& names);
// Device-tree strings are NUL-separated lists: the last "compatible" entry
// names the SoC ("rockchip,rk3588"), the first is the board.
std::string lastDeviceTreeString(std::string_view bytes);
std::string firstDeviceTreeString(std::string_view bytes);

} // namespace server
