#pragma once

#include <cstddef>
#include <cstdint>

// Every figure Brimlo shows, in the order the catalogue lists them: the panel label's
// parts and the settings' check boxes follow it. A figure's
// description (caption, unit, label form, full scale, settings text, series) is its
// row in the catalogue; its value at one moment is in the engine's snapshot.
enum class Figure : std::uint8_t {
    Cpu,
    Ecpu,
    EcpuFreq,
    Pcpu,
    PcpuFreq,
    Gpu,
    GpuFreq,
    CpuTemp,
    GpuTemp,
    CpuPower,
    GpuPower,
    AnePower,
    ChipPower,
    Ram,
    Swap,
    SysPower,
    Battery,
    NetDown,
    NetUp,
    DiskFree,
    FanSpeed,
    DiskRead,
    DiskWrite,
    Npu, // a PC's neural processing unit: its load, on the neural engine's card
};

inline constexpr std::size_t kFigureCount = static_cast<std::size_t>(Figure::Npu) + 1;

constexpr std::size_t figureIndex(Figure f)
{
    return static_cast<std::size_t>(f);
}
