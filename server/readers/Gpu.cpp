/*
 * Finds the machine's GPUs in sysfs and takes readings from them. Discovery goes through the DRM
 * cards for amdgpu, i915 and xe and through the PCI bus for NVIDIA, and settles for each GPU which
 * files hold its figures, its clock steps and its name. readGpu then follows those stored paths on
 * each sample, an empty path meaning that the GPU has no such figure. Files that hold a required
 * figure mark the reading as failed when they cannot be read, which is what leads to the check
 * whether the device is gone.
 */
#include "server/readers/Gpu.h"

#include "server/readers/Files.h"
#include "server/readers/PciIds.h"
#include "server/readers/Text.h"

#include <algorithm>
#include <cctype>

namespace server {
namespace {

struct Uevent {
    std::string driver;
    std::string slot;  // PCI_SLOT_NAME
    std::string pciId; // PCI_ID, lower case
};

// Reads the device's uevent text first, then lets the links in sysfs correct or complete it. A
// field that no source gives stays empty.
Uevent ueventOf(const std::string& device)
{
    Uevent u;
    if (auto text = readFile(device + "/uevent", 16 * 1024))
        for (std::string_view line : splitFields(*text, "\n")) {
            if (startsWith(line, "DRIVER=")) u.driver = std::string(trim(line.substr(7)));
            if (startsWith(line, "PCI_SLOT_NAME=")) u.slot = std::string(trim(line.substr(14)));
            if (startsWith(line, "PCI_ID=")) u.pciId = std::string(trim(line.substr(7)));
        }
    // Lower case makes 8086:56A0 and 8086:56a0 the same id when discoverGpus compares it with a
    // known GPU's. The characters go through unsigned char because tolower is undefined for
    // negative values.
    std::transform(u.pciId.begin(), u.pciId.end(), u.pciId.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The driver link names the driver bound now and wins over the DRIVER= line; the slot below is
    // only filled in when the text had none.
    if (auto name = linkBaseName(device + "/driver")) u.driver = *name;
    if (u.slot.empty())
        if (auto name = linkBaseName(device)) u.slot = *name; // the device link ends in the slot
    return u;
}

bool isCardName(const std::string& name)
{
    return startsWith(name, "card") && name.size() > 4 &&
           std::all_of(name.begin() + 4, name.end(),
                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Drops what could not be read, zeros and figures beyond 32 bits, then sorts upwards without
// duplicates: 300, 300 and 1200 give 300 and 1200. readGpu relies on the order when it takes the
// last step as the highest clock.
std::vector<std::uint32_t> stepsOf(const std::vector<std::optional<std::uint64_t>>& mhz)
{
    std::vector<std::uint32_t> steps;
    for (const auto& v : mhz)
        if (v && *v > 0 && *v <= UINT32_MAX) steps.push_back(static_cast<std::uint32_t>(*v));
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    return steps;
}

// An empty path, as firstExisting returns when it finds nothing, gives none, and so does a clock
// of 0.
std::optional<double> mhzIn(const std::string& path)
{
    const auto v = path.empty() ? std::nullopt : readU64(path);
    return v && *v > 0 ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
}

std::string firstExisting(std::initializer_list<std::string> paths)
{
    for (const std::string& p : paths)
        if (exists(p)) return p;
    return {};
}

// The device's own hwmon: its temperature, power or energy inputs.
void findHwmon(GpuSource& g)
{
    // The driver must be set before this is called, as amdgpu's inputs are chosen differently.
    // Only the first hwmon directory in name order is used: the loop returns at the end of its
    // first round.
    const std::string base = g.device + "/hwmon/";
    for (const std::string& h : listDir(base)) {
        const std::string dir = base + h + "/";
        g.hwmon = h;
        std::string anyTemp;
        for (const std::string& file : listDir(dir)) {
            const bool input = file.size() > 6 && file.substr(file.size() - 6) == "_input";
            if (!input) continue;
            const std::string stem = file.substr(0, file.size() - 6);
            if (startsWith(file, "temp")) {
                // amdgpu's "edge", xe's "pkg": the GPU itself rather than its memory.
                const std::string label = readTrimmed(dir + stem + "_label").value_or("");
                if (g.tempPath.empty() && (label == "edge" || label == "pkg")) g.tempPath = dir + file;
                // The first temperature in name order is kept as a fallback for a chip without
                // either label.
                if (anyTemp.empty()) anyTemp = dir + file;
            } else if (startsWith(file, "energy") && g.energyPath.empty()) {
                g.energyPath = dir + file;
            }
        }
        if (g.tempPath.empty()) g.tempPath = anyTemp;
        if (g.driver == GpuSource::Driver::Amdgpu) {
            if (exists(dir + "freq1_input")) g.freqPath = dir + "freq1_input";
            // The averaged power is preferred and the momentary one taken where it is missing.
            // With a power input the energy counter is not needed, and readGpu does not read it
            // for this driver.
            g.powerPath = firstExisting({dir + "power1_average", dir + "power1_input"});
            g.energyPath.clear();
        }
        return;
    }
}

std::string vendorTitle(GpuSource::Vendor v)
{
    switch (v) {
    case GpuSource::Vendor::Intel:
        return "Intel";
    case GpuSource::Vendor::Amd:
        return "AMD";
    case GpuSource::Vendor::Nvidia:
        return "NVIDIA";
    }
    return "";
}

// Tries the most exact source first: the product name amdgpu gives, then the PCI id list, then the
// vendor with the bare id, so the name never ends up empty.
void nameOf(const Roots& roots, GpuSource& g)
{
    if (g.driver == GpuSource::Driver::Amdgpu)
        if (auto product = readTrimmed(g.device + "/product_name"); product && !product->empty()) {
            g.name = *product;
            return;
        }
    const auto colon = g.pciId.find(':');
    if (colon != std::string::npos)
        g.name = pciDeviceName(roots.pciIds, std::string_view(g.pciId).substr(0, colon),
                               std::string_view(g.pciId).substr(colon + 1));
    if (g.name.empty()) g.name = vendorTitle(g.vendor) + " GPU" + (g.pciId.empty() ? "" : " " + g.pciId);
}

// "0000:00:02.0": on the root bus, built into the processor.
bool onRootBus(const std::string& slot)
{
    // Compares the bus number after the first colon: "0000:00:02.0" has "00:" there,
    // "0000:03:00.0" has "03:". A card's name used in place of a slot has no colon and counts as
    // not on the root bus.
    const auto colon = slot.find(':');
    return colon != std::string::npos && slot.compare(colon + 1, 3, "00:") == 0;
}

// Gives none for a driver not handled here. NVIDIA's is among them, so a GPU of its that does
// register a card is not listed a second time beside addNvidia's entry.
std::optional<GpuSource> cardSource(const std::string& card)
{
    GpuSource g;
    g.card = card;
    g.device = card + "/device";
    const Uevent u = ueventOf(g.device);
    // Without a slot (a device not on PCI) the card's name tells GPUs apart.
    g.bus = u.slot.empty() ? card.substr(card.rfind('/') + 1) : u.slot;
    g.pciId = u.pciId;
    if (u.driver == "amdgpu") {
        g.driver = GpuSource::Driver::Amdgpu;
        g.vendor = GpuSource::Vendor::Amd;
        // Only a card with memory chips of its own names their maker.
        g.integrated = !exists(g.device + "/mem_info_vram_vendor") && !exists(g.device + "/board_info");
        findHwmon(g);
        // The clock table of a suspended GPU is left unread. Its steps then stay empty, and
        // readGpu has no highest clock to take from them.
        if (!gpuSuspended(g))
            if (auto sclk = readFile(g.device + "/pp_dpm_sclk", 16 * 1024))
                g.stepsMHz = parseDpmLevels(*sclk).stepsMHz;
        // Both paths are set together, so readGpu need only test the one for the total.
        if (exists(g.device + "/mem_info_vram_total")) {
            g.vramUsedPath = g.device + "/mem_info_vram_used";
            g.vramTotalPath = g.device + "/mem_info_vram_total";
        }
        return g;
    }
    if (u.driver == "i915") {
        g.driver = GpuSource::Driver::I915;
        g.vendor = GpuSource::Vendor::Intel;
        g.integrated = onRootBus(g.bus);
        // The lowest, the efficient and the highest clock of the hardware; one that is missing
        // just drops out of the steps.
        g.stepsMHz = stepsOf({readU64(card + "/gt_RPn_freq_mhz"), readU64(card + "/gt_RP1_freq_mhz"),
                              readU64(card + "/gt_RP0_freq_mhz")});
        // The actual clock reads 0 while the GPU sleeps in RC6.
        g.freqPath = firstExisting({card + "/gt_act_freq_mhz", card + "/gt/gt0/rps_act_freq_mhz",
                                    card + "/gt_cur_freq_mhz"});
        g.maxFreqMHz = mhzIn(firstExisting({card + "/gt_max_freq_mhz", card + "/gt/gt0/rps_max_freq_mhz"}));
        // Makes readGpu ask for the runtime status first and leave the figures of a suspended
        // discrete GPU unread.
        g.sleeps = !g.integrated;
        findHwmon(g);
        return g;
    }
    if (u.driver == "xe") {
        g.driver = GpuSource::Driver::Xe;
        g.vendor = GpuSource::Vendor::Intel;
        g.integrated = onRootBus(g.bus);
        const std::string f = g.device + "/tile0/gt0/freq0/";
        g.stepsMHz = stepsOf({readU64(f + "rpn_freq"), readU64(f + "rpe_freq"), readU64(f + "rp0_freq")});
        // Set without a check that the file exists: if it is missing, each reading is marked as
        // failed.
        g.freqPath = f + "act_freq";
        g.maxFreqMHz = mhzIn(f + "max_freq");
        findHwmon(g);
        return g;
    }
    return std::nullopt;
}

// NVIDIA's driver need not register a DRM card: its GPUs are found on the PCI bus.
void addNvidia(const Roots& roots, std::vector<GpuSource>& found)
{
    const std::string base = roots.sys + "/bus/pci/devices/";
    for (const std::string& slot : listDir(base)) {
        const std::string dir = base + slot;
        if (readTrimmed(dir + "/vendor").value_or("") != "0x10de") continue;
        // PCI class 0x03 is the display controllers; this passes over the other functions of the
        // same card, such as its audio device.
        if (!startsWith(readTrimmed(dir + "/class").value_or(""), "0x03")) continue;
        const Uevent u = ueventOf(dir);
        // A GPU bound to another driver, or to none, is not listed here.
        if (u.driver != "nvidia") continue;
        GpuSource g;
        g.driver = GpuSource::Driver::Nvidia;
        g.vendor = GpuSource::Vendor::Nvidia;
        g.device = dir;
        g.bus = u.slot.empty() ? slot : u.slot;
        g.pciId = u.pciId;
        // "auto" lets the kernel suspend the device when idle, while "on" keeps it awake.
        g.runtimePm = readTrimmed(dir + "/power/control").value_or("") == "auto";
        found.push_back(std::move(g));
    }
}

} // namespace

const char* vendorName(GpuSource::Vendor v)
{
    switch (v) {
    case GpuSource::Vendor::Intel:
        return "intel";
    case GpuSource::Vendor::Amd:
        return "amd";
    case GpuSource::Vendor::Nvidia:
        return "nvidia";
    }
    return "";
}

const char* driverName(GpuSource::Driver d)
{
    switch (d) {
    case GpuSource::Driver::Amdgpu:
        return "amdgpu";
    case GpuSource::Driver::I915:
        return "i915";
    case GpuSource::Driver::Xe:
        return "xe";
    case GpuSource::Driver::Nvidia:
        return "nvidia";
    }
    return "";
}

// Reads lines such as "1: 1100Mhz *", where the star marks the level in use. Lines without a
// colon, a number or the unit are passed over. The steps come out in ascending order without
// duplicates, and currentMHz keeps its default when no line has a star.
DpmLevels parseDpmLevels(std::string_view text)
{
    struct Level {
        std::uint32_t mhz;
        bool current;
    };
    std::vector<Level> levels;
    for (std::string_view line : splitFields(text, "\n")) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view rest = trim(line.substr(colon + 1));
        const bool current = !rest.empty() && rest.back() == '*';
        // The star has to go before the unit is looked for at the end of the text.
        if (current) rest = trim(rest.substr(0, rest.size() - 1));
        std::string lower(rest);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        if (lower.size() < 4 || lower.substr(lower.size() - 3) != "mhz") continue;
        const auto v = parseU64(std::string_view(lower).substr(0, lower.size() - 3));
        if (v && *v <= UINT32_MAX) levels.push_back({static_cast<std::uint32_t>(*v), current});
    }
    DpmLevels out;
    for (const Level& l : levels)
        if (l.current) out.currentMHz = l.mhz;
    // Three levels with only the middle one in use are taken as lowest, current and highest clock,
    // the middle one being no step of its own. From 200, 1100 with the star and 2600, the steps
    // are 200 and 2600 and the current clock is 1100.
    const bool minCurMax =
        levels.size() == 3 && levels[1].current && !levels[0].current && !levels[2].current;
    for (std::size_t i = 0; i < levels.size(); ++i)
        if (!(minCurMax && i == 1)) out.stepsMHz.push_back(levels[i].mhz);
    std::sort(out.stepsMHz.begin(), out.stepsMHz.end());
    out.stepsMHz.erase(std::unique(out.stepsMHz.begin(), out.stepsMHz.end()), out.stepsMHz.end());
    return out;
}

// Lists the GPUs in the order of their bus, so the result does not depend on how the cards are
// numbered. With the GPUs found earlier passed in, their names are taken over and nameOf is spared
// its lookups.
std::vector<GpuSource> discoverGpus(const Roots& roots, const std::vector<GpuSource>* known)
{
    const std::string base = roots.sys + "/class/drm/";
    std::vector<GpuSource> found;
    for (const std::string& name : listDir(base)) {
        if (!isCardName(name)) continue; // cardN-<connector> entries are outputs, not devices
        if (auto g = cardSource(base + name)) found.push_back(std::move(*g));
    }
    addNvidia(roots, found);
    // Stable, so that entries with the same bus keep the order they were found in.
    std::stable_sort(found.begin(), found.end(),
                     [](const GpuSource& a, const GpuSource& b) { return a.bus < b.bus; });
    for (GpuSource& g : found) {
        // The slot alone is not enough: another card may sit in it by now, and the PCI id tells
        // the two apart unless they are the same model.
        if (known)
            for (const GpuSource& k : *known)
                if (k.bus == g.bus && k.pciId == g.pciId && !k.name.empty()) g.name = k.name;
        if (g.name.empty()) nameOf(roots, g);
    }
    return found;
}

// A status that cannot be read counts as not suspended, so the GPU is then read as usual.
bool gpuSuspended(const GpuSource& gpu)
{
    return readTrimmed(gpu.device + "/power/runtime_status").value_or("") == "suspended";
}

GpuReading readGpu(const GpuSource& gpu)
{
    GpuReading r;
    // Comes before any other file of the GPU is touched. The reading returned holds no figures and
    // is not marked as failed.
    if (gpu.sleeps && gpuSuspended(gpu)) {
        r.asleep = true;
        return r;
    }
    // Wraps the reads that ought to succeed: one that gives nothing marks the whole reading as
    // failed, and later successes do not clear it. Figures read without it are optional and are
    // simply absent.
    const auto need = [&r](std::optional<std::uint64_t> v) {
        r.failed = r.failed || !v;
        return v;
    };
    const auto mhz = [](std::optional<std::uint64_t> v) {
        return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
    };
    if (!gpu.tempPath.empty())
        if (const auto milli = readI64(gpu.tempPath)) {
            // The input is in thousandths of a degree: 45000 is 45 °C. A figure of 0 or less, or
            // above 150, is left out as no real temperature, without failing the reading.
            const double c = static_cast<double>(*milli) / 1000.0;
            if (c > 0 && c <= 150) r.tempC = c;
        }
    switch (gpu.driver) {
    case GpuSource::Driver::Amdgpu: {
        if (const auto busy = need(readU64(gpu.device + "/gpu_busy_percent")))
            r.usage = std::min<double>(static_cast<double>(*busy), 100.0) / 100.0;
        if (!gpu.freqPath.empty()) {
            // The input is in Hz: 2,400,000,000 becomes 2400 MHz. Without one, the starred level
            // of the clock table is used, and a table without a star leaves the clock unset.
            if (const auto hz = need(readU64(gpu.freqPath))) r.freqMHz = static_cast<double>(*hz) / 1e6;
        } else if (const auto sclk = readFile(gpu.device + "/pp_dpm_sclk", 16 * 1024)) {
            if (const double cur = parseDpmLevels(*sclk).currentMHz; cur > 0) r.freqMHz = cur;
        }
        if (!gpu.powerPath.empty())
            if (const auto uw = need(readU64(gpu.powerPath))) r.powerW = static_cast<double>(*uw) / 1e6;
        if (!gpu.vramTotalPath.empty()) {
            r.vramUsed = readU64(gpu.vramUsedPath);
            r.vramTotal = readU64(gpu.vramTotalPath);
        }
        break;
    }
    case GpuSource::Driver::I915:
    case GpuSource::Driver::Xe:
        // These files are already in MHz. A clock of 0 is kept as a reading, unlike in the limits
        // and steps, where it counts as missing.
        if (!gpu.freqPath.empty()) r.freqMHz = mhz(need(readU64(gpu.freqPath)));
        r.maxFreqMHz = gpu.maxFreqMHz;
        // The running counter is handed on as read; no power is worked out from it here.
        if (!gpu.energyPath.empty()) r.energyUj = readU64(gpu.energyPath);
        break;
    case GpuSource::Driver::Nvidia:
        // addNvidia sets no paths or steps, so the reading comes back without figures.
        break;
    }
    // Without a limit from the driver, the last step stands in, the steps being in ascending
    // order.
    if (!r.maxFreqMHz && !gpu.stepsMHz.empty()) r.maxFreqMHz = gpu.stepsMHz.back();
    // The device is only looked for after a failed read, which spares a system call on good
    // samples. A failure with the device still there is not taken for its removal.
    r.gone = r.failed && !exists(gpu.device);
    return r;
}

} // namespace server
