/*
 * Turns plain values set by a test into a Snapshot, and from there into a CardsModel. The machine
 * readings and the optional sample go through makeSnapshot; cardsModel then lays the test's own
 * figures over the result and adds the histories before building the model.
 */
#pragma once

// The engine's readings as the view tests write them, one member per reading, turned
// into the snapshot the views read.

#include "views/cards/CardsModel.h"
#include "engine/ServerSample.h"
#include "engine/Snapshot.h"

#include <QList>
#include <QString>

#include <optional>

struct StatusInputs {
    // Not owned: it must stay alive until the last snapshot() call, which copies it.
    const ServerSample* sample = nullptr; // none before the first sample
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
        // Filled by position, so neighbours of the same type, such as down and up, would swap
        // without a compile error.
        return {true, hasBattery, batteryLevel, isOnBattery, isCharging, diskFreeGB, diskTotalGB, networkDownBps, networkUpBps};
    }
    Snapshot snapshot() const { return makeSnapshot(sample ? std::optional(*sample) : std::nullopt, machine()); }
    // Lets a test pass the inputs wherever a Snapshot is expected; each conversion builds a new
    // one.
    operator Snapshot() const { return snapshot(); }
};

struct CardsFixture : StatusInputs {
    bool serverRunning = false;
    std::optional<QString> serverError;
    QList<double> cpuHistory, ecpuHistory, pcpuHistory, gpuHistory;
    QList<double> cpuTempHistory, gpuTempHistory;
    QList<double> cpuPowerHistory, gpuPowerHistory, anePowerHistory, sysPowerHistory;
    QList<double> ramHistory, netDownHistory;
    // Figures a test sets beyond the sample's (the fourth row's).
    std::array<std::optional<FigureValue>, kFigureCount> figures{};
};

inline CardsModel cardsModel(const CardsFixture& f)
{
    Snapshot snap = f.snapshot();
    for (std::size_t i = 0; i < kFigureCount; ++i) {
        // An empty entry keeps the figure makeSnapshot gave, so it cannot be used to blank one.
        if (f.figures[i])
            snap.figures[i] = *f.figures[i];
    }
    CardsInputs in;
    // Points at a local, so the inputs are good only until this function returns.
    in.snapshot = &snap;
    in.serverRunning = f.serverRunning;
    in.serverError = f.serverError;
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
    // Picks the overload for CardsInputs, so this is no recursion.
    return cardsModel(in);
}
