#pragma once

#include <string>
#include <string_view>

namespace server {

// The device's name in pci.ids ("8086" "46b3" -> "Alder Lake-UP3 GT1 [UHD Graphics]"),
// or empty. The file is some megabytes: read at discovery only, and a line at a time.
std::string pciDeviceName(const std::string& idsPath, std::string_view vendor, std::string_view device);

// In the database's text itself: vendors at the start of a line, their devices
// one tab in, subsystems two.
std::string pciDeviceNameIn(std::string_view ids, std::string_view vendor, std::string_view device);

} // namespace server
