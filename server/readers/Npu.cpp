/*
 * Walks sysfs's accel class for the first device bound to intel_vpu or amdxdna. The driver comes
 * from the device's link or its uevent text, and the PCI ID found in uevent keys the name lookup
 * in pci.ids.
 */
#include "server/readers/Npu.h"

#include "server/readers/Files.h"
#include "server/readers/PciIds.h"
#include "server/readers/Text.h"

namespace server {

std::optional<NpuSource> discoverNpu(const Roots& roots)
{
    const std::string base = roots.sys + "/class/accel/";
    for (const std::string& entry : listDir(base)) {
        if (!startsWith(entry, "accel")) continue;
        const std::string device = base + entry + "/device";
        std::string driver = linkBaseName(device + "/driver").value_or("");
        std::string pciId;
        if (auto uevent = readFile(device + "/uevent", 16 * 1024))
            for (std::string_view line : splitFields(*uevent, "\n")) {
                // Used only when the driver link gave nothing; the link wins when both are there.
                if (driver.empty() && startsWith(line, "DRIVER=")) driver = std::string(trim(line.substr(7)));
                if (startsWith(line, "PCI_ID=")) pciId = std::string(trim(line.substr(7)));
            }
        if (driver != "intel_vpu" && driver != "amdxdna") continue;
        NpuSource n;
        n.driver = driver;
        if (exists(device + "/npu_busy_time_us")) n.busyPath = device + "/npu_busy_time_us";
        // "8086:7D1D" splits into vendor "8086" and device "7D1D"; with no colon the lookup is
        // skipped and the generic name below serves.
        const auto colon = pciId.find(':');
        if (colon != std::string::npos)
            n.name = pciDeviceName(roots.pciIds, std::string_view(pciId).substr(0, colon),
                                   std::string_view(pciId).substr(colon + 1));
        if (n.name.empty()) n.name = driver == "intel_vpu" ? "Intel NPU" : "AMD NPU";
        return n;
    }
    return std::nullopt;
}

} // namespace server
