/*
 * Looks a device's name up in the pci.ids format, either in text already in memory or in a file
 * read through a small buffer. Both feed lines to the same Finder, which keeps track of whether it
 * is inside the wanted vendor's block and stops at the device or at the block's end.
 */
#include "server/readers/PciIds.h"

#include "server/readers/Text.h"

#include <cctype>
#include <cstdio>
#include <memory>

namespace server {
namespace {

// Ignores case: the kernel's uevent writes IDs in capitals, pci.ids in small letters.
bool sameHex(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Walks the lines, one at a time; true from `take` ends the walk.
class Finder {
public:
    Finder(std::string_view vendor, std::string_view device) : vendor_(vendor), device_(device) {}

    bool take(std::string_view line)
    {
        if (line.empty() || line[0] == '#') return false;
        if (line[0] != '\t') {
            // A second unindented line after the vendor's own ends the walk with the name still
            // empty.
            if (inVendor_) return true; // past the vendor's devices
            inVendor_ = line.size() > 4 && sameHex(line.substr(0, 4), vendor_);
            return false;
        }
        // Two tabs mark a subsystem, whose ID must not be taken for a device's.
        if (!inVendor_ || line.size() < 6 || line[1] == '\t') return false;
        if (!sameHex(line.substr(1, 4), device_)) return false;
        // From "\t46b3  Alder Lake" the tab and four digits are cut, then the spaces.
        name_ = std::string(trim(line.substr(5)));
        return true;
    }
    const std::string& name() const { return name_; }

private:
    std::string_view vendor_;
    std::string_view device_;
    bool inVendor_ = false;
    std::string name_;
};

} // namespace

std::string pciDeviceNameIn(std::string_view ids, std::string_view vendor, std::string_view device)
{
    Finder f(vendor, device);
    // Negated because forEachLine goes on while its callback returns true.
    forEachLine(ids, [&](std::string_view line) { return !f.take(line); });
    return f.name();
}

std::string pciDeviceName(const std::string& idsPath, std::string_view vendor, std::string_view device)
{
    // Finder compares exactly four digits, so an ID of another length could not match and the file
    // isn't opened.
    if (idsPath.empty() || vendor.size() != 4 || device.size() != 4) return {};
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(idsPath.c_str(), "re"), &std::fclose);
    if (!file) return {};
    Finder f(vendor, device);
    char buf[512];
    while (std::fgets(buf, sizeof buf, file.get())) {
        std::string_view line(buf);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.remove_suffix(1);
        if (f.take(line)) break;
    }
    return f.name();
}

} // namespace server
