/*
 * Composes the preview text by sending fixed readings through makeSnapshot and
 * StatusLabel::compose. Only the settings passed in vary, so equal settings are previewed from
 * equal figures.
 */
#include "views/settings/SettingsPreview.h"

#include "panel/StatusLabel.h"
#include "engine/Snapshot.h"
#include "engine/ServerSample.h"

namespace SettingsPreview {

namespace {

// Figures chosen to read "CPU 28%", "GPU 5%", "45°", "G38°", "7.4GB", "6W", "⚡100%",
// "↓1.2M" and "↑500K".
const ServerSample& sample()
{
    static const ServerSample s = [] {
        ServerSample m;
        // Usage is a fraction despite the field's name: 0.28 reads as "28%".
        m.cpuUsagePct = 0.28;
        m.gpuUsage = {1000.0, 0.05};
        m.temp.cpuTempAvg = 45;
        m.temp.gpuTempAvg = 38;
        m.memory.ramTotal = 16ull << 30;
        // 7.4 × 2^30 bytes, cut to a whole number, reads as "7.4GB".
        m.memory.ramUsage = static_cast<std::uint64_t>(7.4 * 1073741824.0);
        m.sysPower = 6;
        return m;
    }();
    return s;
}

} // namespace

QString previewLabel(const LabelSettings& settings)
{
    MachineReadings machine;
    machine.hasBattery = true;
    machine.batteryLevel = 100;
    machine.isCharging = true;
    // Rates are in bytes with steps of 1024: 1.2 × 1048576 reads as "1.2M", 500 × 1024 as "500K".
    machine.networkDownBps = 1.2 * 1048576.0;
    machine.networkUpBps = 500 * 1024.0;
    Snapshot snap = makeSnapshot(sample(), machine);
    // These three are written into the finished snapshot; set any earlier, they would be lost when
    // snap is made.
    snap.figures[figureIndex(Figure::FanSpeed)] = {FigureState::Measured, 1850, nullptr};
    snap.figures[figureIndex(Figure::DiskRead)] = {FigureState::Measured, 3.4 * 1048576.0, nullptr};
    snap.figures[figureIndex(Figure::DiskWrite)] = {FigureState::Measured, 220 * 1024.0, nullptr};
    return StatusLabel::compose(settings, snap);
}

} // namespace SettingsPreview
