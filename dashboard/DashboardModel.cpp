/*
 * Turns one reading of the monitor into the text, bar fractions, tints and histories that the
 * cards draw. dashboardInputs() gathers the figures, then dashboardModel() writes the header and
 * passes each row builder a pointer to its own five cards. The builders keep no state, so equal
 * inputs give equal models. A figure that is missing still gives a full card, with a placeholder
 * number and an empty bar. The inputs only borrow the sample, so the model has to be built while
 * that sample still exists.
 */
#include "dashboard/DashboardModel.h"

#include "monitor/CFormat.h"
#include "monitor/FigureText.h"
#include "monitor/MacmonOutput.h"
#include "monitor/SystemMonitor.h"
#include "platform/MetricsServer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

const QString kMHz = QStringLiteral(" MHz");
const QString kCelsius = QStringLiteral(" °C");
const QString kWatts = QStringLiteral(" W");
const QString kPercent = QStringLiteral("%");

// Not measured: no history either, a flat line of zeros would look like a reading.
std::optional<QList<double>> historyIf(bool measured, const QList<double>& history)
{
    return measured ? std::optional<QList<double>>(history) : std::nullopt;
}

// A figure read from the sample: none before the first sample, as where not measured.
std::optional<double> sampleFigure(const MacmonOutput* s, std::optional<double> (MacmonOutput::*figure)() const)
{
    return s ? (s->*figure)() : std::nullopt;
}

// A fraction of a full scale the machine may not report: an empty bar without one.
double fractionOf(std::optional<double> value, std::optional<double> fullScale)
{
    // 1200 of 2400 gives 0.5. A full scale of zero counts as missing, which keeps the division
    // defined.
    return value && fullScale && *fullScale > 0 ? *value / *fullScale : 0.0;
}

using SampleFigure = std::optional<double> (MacmonOutput::*)() const;

// The temperature cards: a 100 °C full scale.
CardModel temperatureCard(const QString& label, const MacmonOutput* s, SampleFigure figure,
                          const QList<double>& history)
{
    const std::optional<double> temp = sampleFigure(s, figure);
    // 75 °C gives a 0.75 bar in Yellow. A missing figure is coloured as 0, hence Mint. The history
    // is withheld only when a sample exists and lacks the figure; before the first sample it
    // passes through.
    return {label, figureNumber(temp, "%.0f") + kCelsius, std::nullopt, temp.value_or(0) / 100,
            tempColor(temp.value_or(0)), historyIf(!s || temp, history)};
}

// The power cards, each against its own full scale in watts.
CardModel powerCard(const QString& label, const MacmonOutput* s, SampleFigure figure, const char* format,
                    double fullScale, NamedColor tint, const QList<double>& history)
{
    const std::optional<double> watts = sampleFigure(s, figure);
    // 15 W on a 30 W scale gives 0.5; a draw above the scale gives more than 1 and is clamped by
    // the card. `watts` is tested for presence, not for value, so a measured 0 W keeps its
    // history.
    return {label, figureNumber(watts, format) + kWatts, std::nullopt, watts.value_or(0) / fullScale, tint,
            historyIf(!s || watts, history)};
}

QString cores(std::optional<int> count)
{
    return (count ? QString::number(*count) : kMissingFigure) + QStringLiteral(" cores");
}

// Writes card[0] to card[4], so the caller must pass a pointer with five cards behind it.
void cpuRow(const DashboardInputs& in, CardModel* card)
{
    const MacmonOutput* s = in.sample;
    // Points into the sample. It is null both before the first sample and when the sample carries
    // no chip description, so each use below has a fallback.
    const MacmonSocInfo* soc = s && s->soc ? &*s->soc : nullptr;
    const QString eLabel = soc ? soc->ecpuLabel : QStringLiteral("E");
    const QString pLabel = soc ? soc->pcpuLabel : QStringLiteral("P");

    // cpuPct() is a plain number, so this figure is missing only while there is no sample.
    const std::optional<double> cpu = s ? std::optional<double>(s->cpuPct()) : std::nullopt;
    card[0] = {QStringLiteral("CPU"), figureNumber(cpu, "%.1f") + kPercent, QStringLiteral("E+P weighted"),
               cpu.value_or(0) / 100, usageColor(cpu.value_or(0), NamedColor::Mint), in.cpuHistory};

    // The bar and the tint tell different things here: the bar is the frequency against its
    // maximum, the tint is the load. 1200 of 2400 MHz at 95% load draws a half-full Red bar. The
    // history belongs to the load too, so `pct` decides whether it is shown.
    const auto cluster = [&](const QString& label, std::optional<double> freq, std::optional<double> pct,
                             std::optional<int> count, std::optional<double> max, NamedColor normal,
                             const QList<double>& history) {
        CardModel c{label + QStringLiteral("-CORES"), figureNumber(freq, "%.0f") + kMHz, std::nullopt,
                    fractionOf(freq, max), usageColor(pct.value_or(0), normal), historyIf(!s || pct, history)};
        // With a sample the detail reads like "12.5% - 4 cores"; without one the card has no
        // detail at all, rather than a line of placeholders.
        if (s)
            c.detail = figureNumber(pct, "%.1f") + QStringLiteral("% - ") + cores(count);
        return c;
    };
    // Takes the field as a member pointer so that both clusters share one null check, and widens
    // the one-byte count to int.
    const auto count = [&](std::uint8_t MacmonSocInfo::*field) {
        return soc ? std::optional<int>(soc->*field) : std::nullopt;
    };
    card[1] = cluster(eLabel, sampleFigure(s, &MacmonOutput::ecpuFreqShown), sampleFigure(s, &MacmonOutput::ecpuPctShown),
                      count(&MacmonSocInfo::ecpuCores), soc ? soc->ecpuMaxMHz() : std::nullopt, NamedColor::Cyan,
                      in.ecpuHistory);
    // The P figures come as plain numbers, unlike the E figures, which may be absent. Wrapping
    // them lets both clusters go through the same lambda.
    const auto always = [](double x) { return std::optional<double>(x); };
    card[2] = cluster(pLabel, s ? always(s->pcpuFreqMHz()) : std::nullopt, s ? always(s->pcpuPct()) : std::nullopt,
                      count(&MacmonSocInfo::pcpuCores), soc ? soc->pcpuMaxMHz() : std::nullopt, NamedColor::Blue,
                      in.pcpuHistory);

    card[3] = temperatureCard(QStringLiteral("CPU TEMP"), s, &MacmonOutput::cpuTempShown, in.cpuTempHistory);
    card[4] = powerCard(QStringLiteral("CPU POWER"), s, &MacmonOutput::cpuPowerShown, "%.1f", 30, NamedColor::Orange,
                        in.cpuPowerHistory);
}

// Also fills exactly five cards from the pointer it is given.
void gpuRow(const DashboardInputs& in, CardModel* card)
{
    const MacmonOutput* s = in.sample;
    const MacmonSocInfo* soc = s && s->soc ? &*s->soc : nullptr;

    const std::optional<double> gpu = sampleFigure(s, &MacmonOutput::gpuPctShown);
    const std::optional<double> freq = sampleFigure(s, &MacmonOutput::gpuFreqShown);
    // As with the core clusters, the bar follows the frequency while the value, tint and history
    // follow the usage.
    card[0] = {QStringLiteral("GPU"), figureNumber(gpu, "%.1f") + kPercent, std::nullopt,
               fractionOf(freq, soc ? soc->gpuMaxMHz() : std::nullopt), usageColor(gpu.value_or(0), NamedColor::Purple),
               historyIf(!s || gpu, in.gpuHistory)};
    // The frequency and the core count can each be missing on their own; each then shows its
    // placeholder inside the same line.
    if (s)
        card[0].detail = figureNumber(freq, "%.0f") + kMHz + QStringLiteral(" - ") +
                         cores(soc ? soc->knownGpuCores() : std::nullopt);

    card[1] = temperatureCard(QStringLiteral("GPU TEMP"), s, &MacmonOutput::gpuTempShown, in.gpuTempHistory);
    card[2] = powerCard(QStringLiteral("GPU POWER"), s, &MacmonOutput::gpuPowerShown, "%.1f", 20, NamedColor::Orange,
                        in.gpuPowerHistory);
    card[3] = powerCard(QStringLiteral("ANE POWER"), s, &MacmonOutput::anePowerShown, "%.2f", 8, NamedColor::Yellow,
                        in.anePowerHistory);
    // A machine that reports no neural engine gets no caption claiming one.
    if (!s || s->measured.ane)
        card[3].detail = QStringLiteral("Neural Engine");
    card[4] = powerCard(QStringLiteral("SYS POWER"), s, &MacmonOutput::sysPowerShown, "%.1f", 65, NamedColor::Orange,
                        in.sysPowerHistory);
    // The main value is the whole system's power; the detail sets the chip's share beside it.
    if (s)
        card[4].detail = QStringLiteral("chip ") + figureNumber(s->chipPowerShown(), "%.1f") + kWatts;
}

// Only RAM and swap depend on the sample. Network, battery and disk come from the monitor's own
// figures and are filled in even before the first sample.
void systemRow(const DashboardInputs& in, CardModel* card)
{
    const MacmonOutput* s = in.sample;
    const QString gb = QStringLiteral(" GB");

    const double ram = s ? s->ramPct() : 0;
    card[0] = {QStringLiteral("RAM"), kMissingFigure + gb, std::nullopt, ram / 100,
               usageColor(ram, NamedColor::Green), in.ramHistory};
    // Replaces the placeholder set above, so a card without a sample reads as missing and not as 0
    // GB.
    if (s) {
        card[0].value = cformat("%.1f GB", s->ramUsedGB());
        card[0].detail = cformat("of %.0f GB  -  %.0f%%", s->ramTotalGB(), ram);
    }

    card[1] = {QStringLiteral("SWAP"), kMissingFigure + gb, std::nullopt, 0, NamedColor::Teal, std::nullopt};
    if (s) {
        const double total = s->swapTotalGB();
        // The total decides, not the amount used: a machine with swap space that is idle shows
        // "0.0 GB", one without any shows "None".
        card[1].value = total < 0.01 ? QStringLiteral("None") : cformat("%.1f GB", s->swapUsedGB());
        if (total > 0.01) {
            card[1].detail = cformat("of %.1f GB", total);
            // Reached only with a total above 0.01, so the division is defined: 1 GB of 4 GB gives
            // 0.25.
            card[1].progress = s->swapUsedGB() / total;
        }
    }

    // A rate has no full scale, so the progress stays 0. The history is that of the download
    // alone; the upload appears only as text.
    card[2] = {QStringLiteral("NETWORK"), QStringLiteral("↓ ") + formatNet(in.networkDownBps),
               QStringLiteral("↑ ") + formatNet(in.networkUpBps), 0, NamedColor::Indigo, in.netDownHistory};

    // The order matters: the battery's absence outranks both flags, and charging outranks running
    // on battery.
    const QString power = !in.hasBattery   ? QStringLiteral("No battery")
                          : in.isCharging  ? QStringLiteral("Charging ⚡")
                          : in.isOnBattery ? QStringLiteral("On battery 🔋")
                                           : QStringLiteral("Plugged in 🔌");
    const std::optional<double> level = in.hasBattery ? std::optional<double>(in.batteryLevel) : std::nullopt;
    // Without a battery the bar uses 0 and is empty, but the colour uses 100 and stays Mint, so a
    // desktop machine shows no low-battery warning.
    card[3] = {QStringLiteral("BATTERY"), figureNumber(level, "%.0f") + kPercent, power, level.value_or(0) / 100,
               batteryColor(level.value_or(100), in.isOnBattery), std::nullopt};

    // Whatever is not free to the user is used, root's reserve too (VolumeSpace): the
    // three figures agree.
    const double used = in.diskTotalGB > 0 ? (in.diskTotalGB - in.diskFreeGB) / in.diskTotalGB : 0;
    // With 200 GB free of 1000, `used` is 0.8: the detail says 80% used, the bar is 0.8 full and
    // the tint is Yellow. The value is the free space while bar and tint show the used part.
    card[4] = {QStringLiteral("DISK FREE"), cformat("%.0f GB", in.diskFreeGB),
               cformat("of %.0f GB  -  %.0f%% used", in.diskTotalGB, used * 100), used,
               usageColor(used * 100, NamedColor::Gray), std::nullopt};
}

} // namespace

// The sample is held by pointer and stays the monitor's, while the other figures are stored in the
// struct. Use the result at once instead of keeping it across monitor updates.
DashboardInputs dashboardInputs(const SystemMonitor& m)
{
    DashboardInputs in;
    in.sample = m.macmon() ? &*m.macmon() : nullptr;
    in.macmonRunning = m.macmonRunning();
    in.macmonError = m.macmonError();
    in.batteryLevel = m.batteryLevel();
    in.hasBattery = m.hasBattery();
    in.isOnBattery = m.isOnBattery();
    in.isCharging = m.isCharging();
    in.diskFreeGB = m.diskFreeGB();
    in.diskTotalGB = m.diskTotalGB();
    in.networkUpBps = m.networkUpBps();
    in.networkDownBps = m.networkDownBps();
    in.cpuHistory = m.cpuHistory();
    in.ecpuHistory = m.ecpuHistory();
    in.pcpuHistory = m.pcpuHistory();
    in.gpuHistory = m.gpuHistory();
    in.cpuTempHistory = m.cpuTempHistory();
    in.gpuTempHistory = m.gpuTempHistory();
    in.cpuPowerHistory = m.cpuPowerHistory();
    in.gpuPowerHistory = m.gpuPowerHistory();
    in.anePowerHistory = m.anePowerHistory();
    in.sysPowerHistory = m.sysPowerHistory();
    in.ramHistory = m.ramHistory();
    in.netDownHistory = m.netDownHistory();
    return in;
}

void onDashboardInputsChanged(SystemMonitor* m, QObject* context, const std::function<void()>& changed)
{
    // The braced list needs one common type, so a signal with a different parameter list has to be
    // connected separately. Calls are not merged: a reading that emits three of these signals runs
    // `changed` three times.
    for (auto signal :
         {&SystemMonitor::macmonChanged, &SystemMonitor::macmonErrorChanged, &SystemMonitor::macmonRunningChanged,
          &SystemMonitor::batteryLevelChanged, &SystemMonitor::isOnBatteryChanged, &SystemMonitor::isChargingChanged,
          &SystemMonitor::hasBatteryChanged, &SystemMonitor::diskFreeGBChanged, &SystemMonitor::diskTotalGBChanged,
          &SystemMonitor::networkUpBpsChanged, &SystemMonitor::networkDownBpsChanged,
          &SystemMonitor::intervalMsChanged, &SystemMonitor::netDownHistoryChanged})
        QObject::connect(m, signal, context, changed);
}

DashboardModel dashboardModel(const DashboardInputs& in)
{
    DashboardModel model;
    const MacmonSocInfo* soc = in.sample && in.sample->soc ? &*in.sample->soc : nullptr;
    if (soc) {
        QStringList parts{soc->chipName};
        // An empty core label is left out, as joining it would leave two separators in a row.
        if (const QString cores = soc->coreLabel(); !cores.isEmpty())
            parts << cores;
        parts << QString::number(soc->memoryGb) + QStringLiteral(" GB");
        model.header.subtitle = parts.join(QStringLiteral(" - "));
    }
    else if (in.macmonRunning)
        model.header.subtitle = QStringLiteral("Connecting…");
    else if (in.macmonError)
        model.header.subtitle = MetricsServer::name() + QStringLiteral(" offline");
    else
        model.header.subtitle = QStringLiteral("Starting…");
    // Follows the running flag alone. The subtitle prefers the chip description, so it can still
    // name the chip while this is false.
    model.header.live = in.macmonRunning;

    // The offsets 0, 5 and 10 follow from five cards per row and cover the array of fifteen
    // exactly.
    cpuRow(in, &model.cards[0]);
    gpuRow(in, &model.cards[5]);
    systemRow(in, &model.cards[10]);
    return model;
}

// Steps are powers of 1024: 1572864 gives "1.5 MB/s", 12288 gives "12 KB/s", 512 gives "512 B/s".
QString formatNet(double x)
{
    if (x >= 1048576.0)
        return cformat("%.1f MB/s", x / 1048576.0);
    if (x >= 1024.0)
        return cformat("%.0f KB/s", x / 1024.0);
    return cformat("%.0f B/s", x);
}

// Each limit belongs to the harsher colour: 69.9 keeps `normal`, 70 is Yellow, 90 is Red.
NamedColor usageColor(double x, NamedColor normal)
{
    if (x < 70)
        return normal;
    if (x < 90)
        return NamedColor::Yellow;
    return NamedColor::Red; // NaN too
}

// 59.9 is Mint, 60 is Yellow, 80 is Red. NaN fails both comparisons and ends up Red.
NamedColor tempColor(double t)
{
    if (t < 60)
        return NamedColor::Mint;
    if (t < 80)
        return NamedColor::Yellow;
    return NamedColor::Red;
}

// Off battery power the level is ignored. On battery, 41 is Mint, 40 is Yellow and 20 is Red.
NamedColor batteryColor(double level, bool onBattery)
{
    if (!onBattery || level > 40)
        return NamedColor::Mint;
    if (level > 20)
        return NamedColor::Yellow;
    return NamedColor::Red;
}
