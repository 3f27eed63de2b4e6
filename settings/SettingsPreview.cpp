/*
 * Builds the preview text by passing fixed readings through StatusLabel::compose, so only the
 * settings decide what it shows.
 */
#include "settings/SettingsPreview.h"

#include "menubar/StatusLabel.h"
#include "monitor/MacmonOutput.h"

namespace SettingsPreview {

namespace {

// Figures chosen to read "CPU 28%", "GPU 5%", "45°", "G38°", "7.4GB", "6W", "⚡100%",
// "↓1.2M" and "↑500K".
const MacmonOutput& sample()
{
    // Built on the first call and kept until the program ends, so previewLabel() can pass its
    // address on.
    static const MacmonOutput s = [] {
        MacmonOutput m;
        m.cpuUsagePct = 0.28;
        m.gpuUsage = {1000.0, 0.05};
        m.temp.cpuTempAvg = 45;
        m.temp.gpuTempAvg = 38;
        m.memory.ramTotal = 16ull << 30;
        // 1073741824 is 2^30, so this is 7.4 GiB in bytes.
        m.memory.ramUsage = static_cast<std::uint64_t>(7.4 * 1073741824.0);
        m.sysPower = 6;
        return m;
    }();
    return s;
}

} // namespace

QString previewLabel(const MenuBarSettings& settings)
{
    StatusInputs in;
    in.sample = &sample();
    in.batteryLevel = 100;
    in.isCharging = true;
    in.networkDownBps = 1.2 * 1048576.0;
    in.networkUpBps = 500 * 1024.0;
    return StatusLabel::compose(settings, in);
}

} // namespace SettingsPreview
