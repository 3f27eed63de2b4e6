#pragma once

#include "figures/Catalogue.h"
#include "platform/widgets/NamedColor.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QObject;
class SystemMonitor;
struct Snapshot;

// Everything the dashboard reads from the monitor at one moment.
struct CardsInputs {
    const Snapshot* snapshot = nullptr;
    bool serverRunning = false;
    std::optional<QString> serverError;
    // Each figure's history, as the monitor keeps it.
    std::array<QList<double>, kFigureCount> history;

    const QList<double>& historyOf(Figure f) const { return history[figureIndex(f)]; }
};

// One card as drawn: the widgets only paint these.
struct CardModel {
    QString label;
    QString value;
    std::optional<QString> detail;
    double progress = 0; // fraction; clamped when drawn
    NamedColor tint = NamedColor::Gray;
    std::optional<QList<double>> history;
    // False for a card of a figure this machine does not have.
    bool visible = true;

    bool operator==(const CardModel&) const = default;
};

struct HeaderModel {
    QString subtitle;
    bool live = false; // mint "Live" dot, else red "Offline"

    bool operator==(const HeaderModel&) const = default;
};

// The cards in reading order: CPU row, GPU and power row, memory and system row, then
// the figures only some machines have (fans, disks), shown where measured.
struct CardsModel {
    static constexpr int cardsPerRow = 5;
    static constexpr int fixedCards = 15;
    HeaderModel header;
    std::vector<CardModel> cards;
};

// The figures with a card of the fourth row, in the catalogue's order.
std::vector<Figure> extraCardFigures();

CardsInputs cardsInputs(const SystemMonitor& monitor);
// Calls `changed` on every published change of the monitor that cardsInputs() reads,
// for as long as `context` lives. The histories change in the same main-thread step as
// the sample, so the sample's signal covers them.
void onCardsInputsChanged(SystemMonitor* monitor, QObject* context, const std::function<void()>& changed);
CardsModel cardsModel(const CardsInputs& in);


NamedColor usageColor(double percent, NamedColor normal);
NamedColor hueColor(Hue hue);
NamedColor tempColor(double celsius);
NamedColor batteryColor(double level, bool onBattery);
