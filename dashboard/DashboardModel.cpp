#include "dashboard/DashboardModel.h"

#include "monitor/CFormat.h"
#include "monitor/MacmonOutput.h"
#include "monitor/SystemMonitor.h"

namespace {

const QString kDash = QStringLiteral("\u2014");

// A number in `format`, or the dash when the machine could not measure it; the
// surrounding text (unit, other figures) stays either way.
QString number(bool measured, const char* format, double x)
{
    return measured ? cformat(format, x) : kDash;
}

// Not measured: no history either, a flat line of zeros would look like a reading.
std::optional<QList<double>> historyIf(bool measured, const QList<double>& history)
{
    return measured ? std::optional<QList<double>>(history) : std::nullopt;
}

void cpuRow(const DashboardInputs& in, CardModel* card)
{
    const MacmonOutput* s = in.sample;
    const MacmonSocInfo* soc = s && s->soc ? &*s->soc : nullptr;
    const QString eLabel = soc ? soc->ecpuLabel : QStringLiteral("E");
    const QString pLabel = soc ? soc->pcpuLabel : QStringLiteral("P");
    const double eMax = soc ? soc->ecpuMaxMHz() : 3000.0;
    const double pMax = soc ? soc->pcpuMaxMHz() : 4500.0;

    const double cpu = s ? s->cpuPct() : 0;
    card[0] = {QStringLiteral("CPU"), s ? cformat("%.1f%%", cpu) : kDash, QStringLiteral("E+P weighted"),
               s ? cpu / 100 : 0, usageColor(cpu, NamedColor::Mint), in.cpuHistory};

    const auto cluster = [&](const QString& label, double freq, double pct, int cores, double max,
                             NamedColor normal, const QList<double>& history) {
        CardModel c{label + QStringLiteral("-CORES"), kDash, std::nullopt, 0, usageColor(pct, normal), history};
        if (s) {
            c.value = cformat("%.0f MHz", freq);
            c.detail = cformat("%.1f%% - %d cores", pct, cores);
            c.progress = freq / max;
        }
        return c;
    };
    card[1] = cluster(eLabel, s ? s->ecpuFreqMHz() : 0, s ? s->ecpuPct() : 0, soc ? soc->ecpuCores : 0, eMax,
                      NamedColor::Cyan, in.ecpuHistory);
    card[2] = cluster(pLabel, s ? s->pcpuFreqMHz() : 0, s ? s->pcpuPct() : 0, soc ? soc->pcpuCores : 0, pMax,
                      NamedColor::Blue, in.pcpuHistory);

    const bool tempKnown = !s || s->measured.cpuTemp;
    const double temp = s && tempKnown ? s->temp.cpuTempAvg : 0;
    card[3] = {QStringLiteral("CPU TEMP"), s ? number(tempKnown, "%.0f", temp) + QStringLiteral(" °C") : kDash,
               std::nullopt, temp / 100, tempColor(temp), historyIf(tempKnown, in.cpuTempHistory)};

    const bool powerKnown = !s || s->measured.power;
    const double power = s && powerKnown ? s->cpuPower : 0;
    card[4] = {QStringLiteral("CPU POWER"), s ? number(powerKnown, "%.1f", power) + QStringLiteral(" W") : kDash,
               std::nullopt, power / 30, NamedColor::Orange, historyIf(powerKnown, in.cpuPowerHistory)};
}

void gpuRow(const DashboardInputs& in, CardModel* card)
{
    const MacmonOutput* s = in.sample;
    const MacmonSocInfo* soc = s && s->soc ? &*s->soc : nullptr;
    const double gMax = soc ? soc->gpuMaxMHz() : 1500.0;

    const bool gpuKnown = !s || s->measured.gpu;
    const double gpu = s && gpuKnown ? s->gpuPct() : 0;
    const double freq = s && gpuKnown ? s->gpuFreqMHz() : 0;
    card[0] = {QStringLiteral("GPU"), kDash, std::nullopt, freq / gMax, usageColor(gpu, NamedColor::Purple),
               historyIf(gpuKnown, in.gpuHistory)};
    if (s) {
        card[0].value = number(gpuKnown, "%.1f", gpu) + QStringLiteral("%");
        card[0].detail = number(gpuKnown, "%.0f", freq) + cformat(" MHz - %d cores", soc ? soc->gpuCores : 0);
    }

    const bool tempKnown = !s || s->measured.gpuTemp;
    const double temp = s && tempKnown ? s->temp.gpuTempAvg : 0;
    card[1] = {QStringLiteral("GPU TEMP"), s ? number(tempKnown, "%.0f", temp) + QStringLiteral(" °C") : kDash,
               std::nullopt, temp / 100, tempColor(temp), historyIf(tempKnown, in.gpuTempHistory)};

    const bool powerKnown = !s || s->measured.power;
    const auto power = [&](double MacmonOutput::*field) { return s && powerKnown ? s->*field : 0.0; };
    const auto watts = [&](const char* format, double x) {
        return s ? number(powerKnown, format, x) + QStringLiteral(" W") : kDash;
    };
    card[2] = {QStringLiteral("GPU POWER"), watts("%.1f", power(&MacmonOutput::gpuPower)), std::nullopt,
               power(&MacmonOutput::gpuPower) / 20, NamedColor::Orange, historyIf(powerKnown, in.gpuPowerHistory)};
    card[3] = {QStringLiteral("ANE POWER"), watts("%.2f", power(&MacmonOutput::anePower)),
               QStringLiteral("Neural Engine"), power(&MacmonOutput::anePower) * 0.125, NamedColor::Yellow,
               historyIf(powerKnown, in.anePowerHistory)};
    card[4] = {QStringLiteral("SYS POWER"), watts("%.1f", power(&MacmonOutput::sysPower)), std::nullopt,
               power(&MacmonOutput::sysPower) / 65, NamedColor::Orange, historyIf(powerKnown, in.sysPowerHistory)};
    if (s)
        card[4].detail = QStringLiteral("chip ") + number(powerKnown, "%.1f", s->allPower) + QStringLiteral(" W");
}

void systemRow(const DashboardInputs& in, CardModel* card)
{
    const MacmonOutput* s = in.sample;

    const double ram = s ? s->ramPct() : 0;
    card[0] = {QStringLiteral("RAM"), kDash, std::nullopt, ram / 100, usageColor(ram, NamedColor::Green),
               in.ramHistory};
    if (s) {
        card[0].value = cformat("%.1f GB", s->ramUsedGB());
        card[0].detail = cformat("of %.0f GB  -  %.0f%%", s->ramTotalGB(), ram);
    }

    card[1] = {QStringLiteral("SWAP"), kDash, std::nullopt, 0, NamedColor::Teal, std::nullopt};
    if (s) {
        const double total = s->swapTotalGB();
        card[1].value = total < 0.01 ? QStringLiteral("None") : cformat("%.1f GB", s->swapUsedGB());
        if (total > 0.01) {
            card[1].detail = cformat("of %.1f GB", total);
            card[1].progress = s->swapUsedGB() / total;
        }
    }

    card[2] = {QStringLiteral("NETWORK"), QStringLiteral("↓ ") + formatNet(in.networkDownBps),
               QStringLiteral("↑ ") + formatNet(in.networkUpBps), 0, NamedColor::Indigo, in.netDownHistory};

    const QString power = in.isCharging    ? QStringLiteral("Charging ⚡")
                          : in.isOnBattery ? QStringLiteral("On battery 🔋")
                                           : QStringLiteral("Plugged in 🔌");
    card[3] = {QStringLiteral("BATTERY"), in.hasBattery ? cformat("%.0f%%", in.batteryLevel) : kDash, power,
               in.hasBattery ? in.batteryLevel / 100 : 0,
               batteryColor(in.hasBattery ? in.batteryLevel : 100, in.isOnBattery), std::nullopt};

    const double used = in.diskTotalGB > 0 ? (in.diskTotalGB - in.diskFreeGB) / in.diskTotalGB : 0;
    card[4] = {QStringLiteral("DISK FREE"), cformat("%.0f GB", in.diskFreeGB),
               cformat("of %.0f GB  -  %.0f%% used", in.diskTotalGB, used * 100), used,
               usageColor(used * 100, NamedColor::Gray), std::nullopt};
}

} // namespace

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
    if (soc)
        model.header.subtitle = soc->chipName + QStringLiteral(" - ") + soc->coreLabel() +
                                QStringLiteral(" - ") + QString::number(soc->memoryGb) + QStringLiteral(" GB");
    else if (in.macmonRunning)
        model.header.subtitle = QStringLiteral("Connecting…");
    else if (in.macmonError)
        model.header.subtitle = QStringLiteral("macmon offline");
    else
        model.header.subtitle = QStringLiteral("Starting…");
    model.header.live = in.macmonRunning;

    cpuRow(in, &model.cards[0]);
    gpuRow(in, &model.cards[5]);
    systemRow(in, &model.cards[10]);
    return model;
}

QString formatNet(double x)
{
    if (x >= 1048576.0)
        return cformat("%.1f MB/s", x / 1048576.0);
    if (x >= 1024.0)
        return cformat("%.0f KB/s", x / 1024.0);
    return cformat("%.0f B/s", x);
}

NamedColor usageColor(double x, NamedColor normal)
{
    if (x < 70)
        return normal;
    if (x < 90)
        return NamedColor::Yellow;
    return NamedColor::Red; // NaN too
}

NamedColor tempColor(double t)
{
    if (t < 60)
        return NamedColor::Mint;
    if (t < 80)
        return NamedColor::Yellow;
    return NamedColor::Red;
}

NamedColor batteryColor(double level, bool onBattery)
{
    if (!onBattery || level > 40)
        return NamedColor::Mint;
    if (level > 20)
        return NamedColor::Yellow;
    return NamedColor::Red;
}
