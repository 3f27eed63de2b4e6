/*
 * Turns one moment of the monitor's state into plain card and header values that the widgets can
 * paint. cardsInputs() gathers the snapshot, the server's state and the histories; cardsModel()
 * then fills fifteen fixed cards through the CPU, GPU and system row functions and appends one
 * card for each catalogue row that asks for it. The colour functions at the end map loads,
 * temperatures and battery levels to tints. No state is kept between calls except one shared empty
 * snapshot.
 */
#include "views/cards/CardsModel.h"

#include "engine/CFormat.h"
#include "engine/FigureText.h"
#include "engine/ServerSample.h"
#include "engine/Snapshot.h"
#include "engine/SystemMonitor.h"
#include "engine/MetricsServer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Units are appended straight to the number, so all but the percent sign bring their own leading
// space.
const QString kMHz = QStringLiteral(" MHz");
const QString kCelsius = QStringLiteral(" °C");
const QString kWatts = QStringLiteral(" W");
const QString kPercent = QStringLiteral("%");

// A fraction of a full scale the machine may not report: an empty bar without one.
double fractionOf(std::optional<double> value, std::optional<double> fullScale)
{
    // 1500 MHz of 3000 gives 0.5; a missing or zero scale never reaches the division.
    return value && fullScale && *fullScale > 0 ? *value / *fullScale : 0.0;
}

// Before the first sample every figure is waited for, not missing: its card keeps its
// history line (flat) instead of losing it.
bool keepsHistory(const Snapshot& snap, Figure f)
{
    return snap.state(f) != FigureState::NotMeasurable;
}

std::optional<QList<double>> historyOf(const CardsInputs& in, Figure f)
{
    return keepsHistory(*in.snapshot, f) ? std::optional<QList<double>>(in.historyOf(f)) : std::nullopt;
}

// The temperature cards: a 100 °C full scale.
CardModel temperatureCard(const CardsInputs& in, Figure f)
{
    const FigureSpec& row = Catalogue::spec(f);
    // A missing reading counts as 0 for the bar and the tint, so its card is empty and mint; 65 °C
    // gives 0.65 and yellow.
    const std::optional<double> temp = in.snapshot->shown(f);
    return {catalogueText(row.caption), figureNumber(temp, "%.0f") + catalogueText(row.unit), std::nullopt,
            temp.value_or(0) / row.fullScale, tempColor(temp.value_or(0)), historyOf(in, f)};
}

// The power cards, each against its own full scale in watts.
CardModel powerCard(const CardsInputs& in, Figure f, const char* format)
{
    // The tint is the catalogue's fixed hue and does not follow the load. Above the full scale the
    // fraction passes 1; it is not clamped here.
    const FigureSpec& row = Catalogue::spec(f);
    const std::optional<double> watts = in.snapshot->shown(f);
    return {catalogueText(row.caption), figureNumber(watts, format) + catalogueText(row.unit), std::nullopt,
            watts.value_or(0) / row.fullScale, hueColor(row.hue), historyOf(in, f)};
}

QString cores(std::optional<int> count)
{
    return (count ? QString::number(*count) : kMissingFigure) + QStringLiteral(" cores");
}

// `card` points to the first of five consecutive cards that must already exist. The same holds for
// gpuRow() and systemRow().
void cpuRow(const CardsInputs& in, CardModel* card)
{
    using enum Figure;
    const Snapshot& snap = *in.snapshot;
    const bool sampled = snap.sample.has_value();
    const ChipInfo* soc = snap.soc();
    const QString eLabel = soc ? soc->ecpuLabel : QStringLiteral("E");
    const QString pLabel = soc ? soc->pcpuLabel : QStringLiteral("P");

    const std::optional<double> cpu = snap.shown(Cpu);
    // The history is taken without the keepsHistory() test, so this card has a line in every state
    // of the figure.
    card[0] = {QStringLiteral("CPU"), figureNumber(cpu, "%.1f") + kPercent, QStringLiteral("E+P weighted"),
               cpu.value_or(0) / 100, usageColor(cpu.value_or(0), NamedColor::Mint), in.historyOf(Cpu)};

    // One card mixes two figures: the value and the bar show the clock, while the tint, the detail
    // and the history show the load. At 1500 of 3000 MHz with a load of 95% the bar is half full
    // and red.
    const auto cluster = [&](const QString& label, Figure load, Figure clock, std::optional<int> count,
                             std::optional<double> max) {
        const std::optional<double> pct = snap.shown(load);
        const std::optional<double> freq = snap.shown(clock);
        CardModel c{label + QStringLiteral("-CORES"), figureNumber(freq, "%.0f") + kMHz, std::nullopt,
                    fractionOf(freq, max), usageColor(pct.value_or(0), hueColor(Catalogue::spec(load).hue)),
                    historyOf(in, load)};
        if (sampled)
            c.detail = figureNumber(pct, "%.1f") + QStringLiteral("% - ") + cores(count);
        return c;
    };
    const auto count = [&](std::uint8_t ChipInfo::*field) {
        return soc ? std::optional<int>(soc->*field) : std::nullopt;
    };
    card[1] = cluster(eLabel, Ecpu, EcpuFreq, count(&ChipInfo::ecpuCores), soc ? soc->ecpuMaxMHz() : std::nullopt);
    card[2] = cluster(pLabel, Pcpu, PcpuFreq, count(&ChipInfo::pcpuCores), soc ? soc->pcpuMaxMHz() : std::nullopt);
    card[3] = temperatureCard(in, CpuTemp);
    card[4] = powerCard(in, CpuPower, "%.1f");
}

void gpuRow(const CardsInputs& in, CardModel* card)
{
    using enum Figure;
    const Snapshot& snap = *in.snapshot;
    const ChipInfo* soc = snap.soc();

    const std::optional<double> gpu = snap.shown(Gpu);
    const std::optional<double> freq = snap.shown(GpuFreq);
    // As on the core cards, the bar is the clock's share of its maximum and the tint follows the
    // load.
    card[0] = {QStringLiteral("GPU"), figureNumber(gpu, "%.1f") + kPercent, std::nullopt,
               fractionOf(freq, soc ? soc->gpuMaxMHz() : std::nullopt), usageColor(gpu.value_or(0), NamedColor::Purple),
               historyOf(in, Gpu)};
    if (snap.sample) {
        // Which GPU, where the server lists them and counts no cores: the one at work.
        const GpuInfo* shown = snap.sample->shownGpu();
        const bool named = shown && !shown->name.isEmpty() && !(soc && soc->knownGpuCores());
        card[0].detail = figureNumber(freq, "%.0f") + kMHz + QStringLiteral(" - ") +
                         (named ? shown->name : cores(soc ? soc->knownGpuCores() : std::nullopt));
        // Has to come after the normal detail is set, since it replaces both texts. The bar, tint
        // and history stay as computed above.
        if (shown && shown->asleep) {
            card[0].value = QStringLiteral("Asleep");
            card[0].detail = shown->name;
        }
    }

    card[1] = temperatureCard(in, GpuTemp);
    card[2] = powerCard(in, GpuPower, "%.1f");
    card[3] = powerCard(in, AnePower, "%.2f");
    // A machine that reports no neural engine gets no caption claiming one.
    if (!snap.sample || snap.sample->measured.ane)
        card[3].detail = QStringLiteral("Neural Engine");
    // A PC's NPU: the neural engine's card shows its load.
    if (const auto npu = snap.shown(Npu)) {
        // Replaces the whole card built above, caption and history included, so it must run after
        // the power card is set.
        const FigureSpec& row = Catalogue::spec(Npu);
        card[3] = {catalogueText(row.caption), figureNumber(npu, "%.1f") + catalogueText(row.unit),
                   snap.sample->npuName.isEmpty() ? std::nullopt : std::optional<QString>(snap.sample->npuName),
                   *npu / row.fullScale, usageColor(*npu, hueColor(row.hue)), std::nullopt};
    }
    card[4] = powerCard(in, SysPower, "%.1f");
    if (snap.sample)
        card[4].detail = QStringLiteral("chip ") + figureNumber(snap.shown(ChipPower), "%.1f") + kWatts;
}

void systemRow(const CardsInputs& in, CardModel* card)
{
    const Snapshot& snap = *in.snapshot;
    const ServerSample* s = snap.sampleOrNull();
    const MachineReadings& machine = snap.machine;
    const QString gb = QStringLiteral(" GB");

    const double ram = snap.ramPct();
    // Stands until there is a sample, which then overwrites the value and sets the detail.
    card[0] = {QStringLiteral("RAM"), kMissingFigure + gb, std::nullopt, ram / 100,
               usageColor(ram, NamedColor::Green), in.historyOf(Figure::Ram)};
    if (s) {
        card[0].value = cformat("%.1f GB", s->ramUsedGB());
        card[0].detail = cformat("of %.0f GB  -  %.0f%%", s->ramTotalGB(), ram);
    }

    card[1] = {QStringLiteral("SWAP"), kMissingFigure + gb, std::nullopt, 0, NamedColor::Teal, std::nullopt};
    if (s) {
        const double total = s->swapTotalGB();
        // Below 0.01 GB swap counts as absent: the value reads "None" and the bar stays at 0, with
        // no division by a zero total. With 1 of 4 GB used the bar is 0.25.
        card[1].value = total < 0.01 ? QStringLiteral("None") : cformat("%.1f GB", s->swapUsedGB());
        if (total > 0.01) {
            card[1].detail = cformat("of %.1f GB", total);
            card[1].progress = s->swapUsedGB() / total;
        }
    }

    // Missing rates read as 0 here instead of as a missing figure. The bar stays empty, and the
    // history follows the download only.
    card[2] = {QStringLiteral("NETWORK"), QStringLiteral("↓ ") + formatNet(snap.valueOr0(Figure::NetDown)),
               QStringLiteral("↑ ") + formatNet(snap.valueOr0(Figure::NetUp)), 0, NamedColor::Indigo,
               in.historyOf(Figure::NetDown)};

    // The order decides: charging is tested before running on battery, and neither counts without
    // a battery.
    const QString power = !machine.hasBattery   ? QStringLiteral("No battery")
                          : machine.isCharging  ? QStringLiteral("Charging ⚡")
                          : machine.isOnBattery ? QStringLiteral("On battery 🔋")
                                                : QStringLiteral("Plugged in 🔌");
    const std::optional<double> level = snap.shown(Figure::Battery);
    // An unknown level empties the bar but counts as 100 for the tint, so it does not show as a
    // warning.
    card[3] = {QStringLiteral("BATTERY"), figureNumber(level, "%.0f") + kPercent, power, level.value_or(0) / 100,
               batteryColor(level.value_or(100), machine.isOnBattery), std::nullopt};

    // Whatever is not free to the user is used, root's reserve too: the three figures agree.
    const double free = machine.diskFreeGB;
    const double total = machine.diskTotalGB;
    // With 125 of 500 GB free this is 0.75: the detail says 75% used and the tint is yellow. A
    // total of 0 gives 0 instead of a division by zero.
    const double used = total > 0 ? (total - free) / total : 0;
    card[4] = {QStringLiteral("DISK FREE"), cformat("%.0f GB", free), cformat("of %.0f GB  -  %.0f%% used", total, used * 100),
               used, usageColor(used * 100, NamedColor::Gray), std::nullopt};
    // No reading of the volume (none yet, or none the server could make): a dash, not 0.
    if (!snap.shown(Figure::DiskFree)) {
        card[4].value = kMissingFigure + gb;
        card[4].detail.reset();
    }
}

// A card of the fourth row, drawn from the figure's catalogue row alone.
CardModel extraCard(const CardsInputs& in, const FigureSpec& row)
{
    // Only for rows that have a card; cardsModel() tests this before the call.
    const ExtraCard& form = *row.card;
    const std::optional<double> value = in.snapshot->shown(row.id);
    const QString number = form.style == LabelStyle::Rate ? formatNet(value.value_or(0))
                                                          : figureNumber(value, form.format) + catalogueText(form.unit);
    const double fraction = value.value_or(0) / row.fullScale;
    // Usage rows are tinted by their share of the full scale: 45 of 60 is 75%, so yellow.
    const NamedColor tint =
        row.tint == TintRule::Usage ? usageColor(fraction * 100, hueColor(row.hue)) : hueColor(row.hue);
    CardModel card{catalogueText(form.caption), number, std::nullopt, fraction, tint, historyOf(in, row.id)};
    // A card without a reading is hidden but stays in the list, so positions do not shift as
    // readings come and go.
    card.visible = value.has_value();
    return card;
}

} // namespace

// The snapshot is borrowed from the monitor, not copied, so the result must not be used after the
// monitor is gone. The histories are held by value.
CardsInputs cardsInputs(const SystemMonitor& m)
{
    CardsInputs in;
    in.snapshot = &m.snapshot();
    in.serverRunning = m.serverRunning();
    in.serverError = m.serverError();
    for (const FigureSpec& row : Catalogue::all())
        in.history[figureIndex(row.id)] = m.history(row.id);
    return in;
}

// Each signal has its own connection, so an update that emits two of them calls `changed` twice.
void onCardsInputsChanged(SystemMonitor* m, QObject* context, const std::function<void()>& changed)
{
    for (auto signal : {&SystemMonitor::snapshotChanged, &SystemMonitor::serverErrorChanged,
                        &SystemMonitor::serverRunningChanged, &SystemMonitor::intervalMsChanged})
        QObject::connect(m, signal, context, changed);
}

// Uses the same test and order as the last loop of cardsModel(), so entry n belongs to card
// fixedCards + n.
std::vector<Figure> extraCardFigures()
{
    std::vector<Figure> figures;
    for (const FigureSpec& row : Catalogue::all()) {
        if (row.card)
            figures.push_back(row.id);
    }
    return figures;
}

CardsModel cardsModel(const CardsInputs& in)
{
    // Stands in when the inputs carry no snapshot, so the row functions can dereference the
    // pointer without a test. It is set in a copy, as the caller's inputs are const.
    static const Snapshot none = makeSnapshot(std::nullopt, {});
    CardsInputs with = in;
    if (!with.snapshot)
        with.snapshot = &none;
    CardsModel model;
    // The fixed cards must exist before the row functions get pointers into the vector. The extra
    // cards are appended only afterwards, because growing the vector may move its elements.
    model.cards.resize(CardsModel::fixedCards);
    const ChipInfo* soc = with.snapshot->soc();
    // A known chip wins over the connection state, so its name stays in the subtitle even when the
    // server is not running; the live flag tells that apart. An empty core label is left out, so
    // no double separator appears.
    if (soc) {
        QStringList parts{soc->chipName};
        if (const QString cores = soc->coreLabel(); !cores.isEmpty())
            parts << cores;
        parts << QString::number(soc->memoryGb) + QStringLiteral(" GB");
        model.header.subtitle = parts.join(QStringLiteral(" - "));
    }
    else if (in.serverRunning)
        model.header.subtitle = QStringLiteral("Connecting…");
    else if (in.serverError)
        model.header.subtitle = MetricsServer::name() + QStringLiteral(" offline");
    else
        model.header.subtitle = QStringLiteral("Starting…");
    model.header.live = in.serverRunning;

    cpuRow(with, &model.cards[0]);
    gpuRow(with, &model.cards[5]);
    systemRow(with, &model.cards[10]);
    for (const FigureSpec& row : Catalogue::all()) {
        if (row.card)
            model.cards.push_back(extraCard(with, row));
    }
    return model;
}

// The limits belong to the higher step: 70 is already yellow and 90 already red.
NamedColor usageColor(double x, NamedColor normal)
{
    if (x < 70)
        return normal;
    if (x < 90)
        return NamedColor::Yellow;
    return NamedColor::Red; // NaN too
}

NamedColor hueColor(Hue hue)
{
    // Without a default case, compilers that warn about unhandled enumerators can point out a new
    // hue here. The return after the switch covers values outside the enumeration.
    switch (hue) {
    case Hue::Mint: return NamedColor::Mint;
    case Hue::Cyan: return NamedColor::Cyan;
    case Hue::Blue: return NamedColor::Blue;
    case Hue::Purple: return NamedColor::Purple;
    case Hue::Green: return NamedColor::Green;
    case Hue::Teal: return NamedColor::Teal;
    case Hue::Indigo: return NamedColor::Indigo;
    case Hue::Orange: return NamedColor::Orange;
    case Hue::Yellow: return NamedColor::Yellow;
    case Hue::Red: return NamedColor::Red;
    case Hue::Gray: return NamedColor::Gray;
    }
    return NamedColor::Gray;
}

// 60 is already yellow and 80 already red; NaN fails both tests and ends up red.
NamedColor tempColor(double t)
{
    if (t < 60)
        return NamedColor::Mint;
    if (t < 80)
        return NamedColor::Yellow;
    return NamedColor::Red;
}

// Off battery power the level does not matter. On battery the limits belong to the lower step: 40
// is yellow and 20 is red.
NamedColor batteryColor(double level, bool onBattery)
{
    if (!onBattery || level > 40)
        return NamedColor::Mint;
    if (level > 20)
        return NamedColor::Yellow;
    return NamedColor::Red;
}
