#pragma once

// The engine's readings as the view tests write them, one member per reading, turned
// into the snapshot the views read.

#include "dashboard/DashboardModel.h"
#include "monitor/MacmonOutput.h"
#include "monitor/Snapshot.h"

#include <QList>
#include <QString>

#include <optional>

struct StatusInputs {
    const MacmonOutput* sample = nullptr; // none before the first sample
    double batteryLevel = 0;              // percent
    bool isOnBattery = false;
    bool isCharging = false;
    double networkDownBps = 0;
    double networkUpBps = 0;
    bool hasBattery = true;
    double diskFreeGB = 0;
    double diskTotalGB = 0;

    MachineReadings machine() const
    {
        return {hasBattery, batteryLevel, isOnBattery, isCharging, diskFreeGB, diskTotalGB, networkDownBps, networkUpBps};
    }
    Snapshot snapshot() const { return makeSnapshot(sample ? std::optional(*sample) : std::nullopt, machine()); }
    operator Snapshot() const { return snapshot(); }
};

struct DashboardFixture : StatusInputs {
    bool macmonRunning = false;
    std::optional<QString> macmonError;
    QList<double> cpuHistory, ecpuHistory, pcpuHistory, gpuHistory;
    QList<double> cpuTempHistory, gpuTempHistory;
    QList<double> cpuPowerHistory, gpuPowerHistory, anePowerHistory, sysPowerHistory;
    QList<double> ramHistory, netDownHistory;
    // Figures a test sets beyond the sample's (the fourth row's).
    std::array<std::optional<FigureValue>, kFigureCount> figures{};
};

inline DashboardModel dashboardModel(const DashboardFixture& f)
{
    Snapshot snap = f.snapshot();
    for (std::size_t i = 0; i < kFigureCount; ++i) {
        if (f.figures[i])
            snap.figures[i] = *f.figures[i];
    }
    DashboardInputs in;
    in.snapshot = &snap;
    in.macmonRunning = f.macmonRunning;
    in.macmonError = f.macmonError;
    const std::pair<Figure, const QList<double>*> series[] = {
        {Figure::Cpu, &f.cpuHistory},           {Figure::Ecpu, &f.ecpuHistory},
        {Figure::Pcpu, &f.pcpuHistory},         {Figure::Gpu, &f.gpuHistory},
        {Figure::CpuTemp, &f.cpuTempHistory},   {Figure::GpuTemp, &f.gpuTempHistory},
        {Figure::CpuPower, &f.cpuPowerHistory}, {Figure::GpuPower, &f.gpuPowerHistory},
        {Figure::AnePower, &f.anePowerHistory}, {Figure::SysPower, &f.sysPowerHistory},
        {Figure::Ram, &f.ramHistory},           {Figure::NetDown, &f.netDownHistory},
    };
    for (const auto& [figure, list] : series)
        in.history[figureIndex(figure)] = *list;
    return dashboardModel(in);
}
