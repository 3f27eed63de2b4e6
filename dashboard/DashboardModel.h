#pragma once

#include "platform/widgets/NamedColor.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

struct MacmonOutput;
class QObject;
class SystemMonitor;

// Everything the dashboard reads from the monitor at one moment.
struct DashboardInputs {
    const MacmonOutput* sample = nullptr; // none before the first sample
    bool macmonRunning = false;
    std::optional<QString> macmonError;
    double batteryLevel = 0; // percent
    bool hasBattery = true;
    bool isOnBattery = false;
    bool isCharging = false;
    double diskFreeGB = 0;
    double diskTotalGB = 0;
    double networkUpBps = 0;
    double networkDownBps = 0;
    QList<double> cpuHistory, ecpuHistory, pcpuHistory, gpuHistory;
    QList<double> cpuTempHistory, gpuTempHistory;
    QList<double> cpuPowerHistory, gpuPowerHistory, anePowerHistory, sysPowerHistory;
    QList<double> ramHistory, netDownHistory;
};

// One card as drawn: the widgets only paint these.
struct CardModel {
    QString label;
    QString value;
    std::optional<QString> detail;
    double progress = 0; // fraction; clamped when drawn
    NamedColor tint = NamedColor::Gray;
    std::optional<QList<double>> history;

    bool operator==(const CardModel&) const = default;
};

struct HeaderModel {
    QString subtitle;
    bool live = false; // mint "Live" dot, else red "Offline"

    bool operator==(const HeaderModel&) const = default;
};

// The fifteen cards in reading order: CPU row, GPU and power row, memory and system row.
struct DashboardModel {
    static constexpr int cardsPerRow = 5;
    HeaderModel header;
    std::array<CardModel, 15> cards;
};

DashboardInputs dashboardInputs(const SystemMonitor& monitor);
// Calls `changed` on every published change of the monitor that dashboardInputs() reads,
// for as long as `context` lives. The histories change in the same main-thread step as
// the sample, so the sample's signal covers them.
void onDashboardInputsChanged(SystemMonitor* monitor, QObject* context, const std::function<void()>& changed);
DashboardModel dashboardModel(const DashboardInputs& in);

// "1.5 MB/s", "12 KB/s", "512 B/s": the network card's rate.
QString formatNet(double bytesPerSecond);

NamedColor usageColor(double percent, NamedColor normal);
NamedColor tempColor(double celsius);
NamedColor batteryColor(double level, bool onBattery);
