#include "figures/Catalogue.h"

#include "figures/Wire.h"

namespace {

using enum Figure;

// One row per figure, in the order of the Figure enum. Texts a user reads are the
// product's own: change them here and every view follows.
constexpr std::array<FigureSpec, kFigureCount> kRows = {{
    {Cpu, "cpu", "CPU", "%", 100, Hue::Mint, TintRule::Usage,
     LabelForm{"showCPU", "CPU Usage", LabelStyle::Number, "CPU ", "%.0f", "%", "CPU 100%", "CPU 100%"},
     MenuLine{"CPU  ", "%.1f", "%"}, std::nullopt, "", "", "", "", 1},
    {Ecpu, "ecpu", "E-CORES", "%", 100, Hue::Cyan, TintRule::Usage, std::nullopt, std::nullopt, std::nullopt, "", "", "", "", 1},
    {EcpuFreq, "ecpu_freq", "E-CORES", " MHz", 0, Hue::Cyan, TintRule::Fixed, std::nullopt, std::nullopt,
     std::nullopt, "", "", "", "", 1},
    {Pcpu, "pcpu", "P-CORES", "%", 100, Hue::Blue, TintRule::Usage, std::nullopt, std::nullopt, std::nullopt, "", "", "", "", 1},
    {PcpuFreq, "pcpu_freq", "P-CORES", " MHz", 0, Hue::Blue, TintRule::Fixed, std::nullopt, std::nullopt,
     std::nullopt, "", "", "", "", 1},
    {Gpu, "gpu", "GPU", "%", 100, Hue::Purple, TintRule::Usage,
     LabelForm{"showGPU", "GPU Usage", LabelStyle::Number, "GPU ", "%.0f", "%", "GPU 100%", "GPU 100%"},
     MenuLine{"GPU  ", "%.1f", "%"}, std::nullopt, "", "", "", "", 1},
    {GpuFreq, "gpu_freq", "GPU", " MHz", 0, Hue::Purple, TintRule::Fixed, std::nullopt, std::nullopt, std::nullopt,
     "", "", "", "", 1},
    {CpuTemp, "cpu_temp", "CPU TEMP", " °C", 100, Hue::Mint, TintRule::Temperature,
     LabelForm{"showCPUTemp", "CPU Temperature", LabelStyle::Number, "", "%.0f", "°", "188°", "88°"}, std::nullopt,
     std::nullopt, "", "", "", "", 1},
    {GpuTemp, "gpu_temp", "GPU TEMP", " °C", 100, Hue::Mint, TintRule::Temperature,
     LabelForm{"showGPUTemp", "GPU Temperature", LabelStyle::Number, "G", "%.0f", "°", "G188°", "G88°"},
     std::nullopt, std::nullopt, "", "", "", "", 1},
    {CpuPower, "cpu_power", "CPU POWER", " W", 30, Hue::Orange, TintRule::Fixed, std::nullopt, std::nullopt,
     std::nullopt, "", "", "", "", 1},
    {GpuPower, "gpu_power", "GPU POWER", " W", 20, Hue::Orange, TintRule::Fixed, std::nullopt, std::nullopt,
     std::nullopt, "", "", "", "", 1},
    {AnePower, "ane_power", "ANE POWER", " W", 8, Hue::Yellow, TintRule::Fixed, std::nullopt, std::nullopt,
     std::nullopt, "", "", "", "", 1},
    {ChipPower, "all_power", "CHIP POWER", " W", 65, Hue::Orange, TintRule::Fixed, std::nullopt, std::nullopt,
     std::nullopt, "", "", "", "", 1},
    // Gigabytes used, against the total: its full scale is the machine's.
    {Ram, "ram", "RAM", " GB", 0, Hue::Green, TintRule::Usage,
     // Padded to the digits of the total.
     LabelForm{"showRAM", "RAM Used", LabelStyle::Number, "", "%.1f", "GB", "888.8GB", ""}, std::nullopt,
     std::nullopt, "", "", "", "", 1},
    {Swap, "swap", "SWAP", " GB", 0, Hue::Teal, TintRule::Fixed, std::nullopt, std::nullopt, std::nullopt, "", "", "", "", 1},
    {SysPower, "sys_power", "SYS POWER", " W", 65, Hue::Orange, TintRule::Fixed,
     LabelForm{"showPower", "System Power", LabelStyle::Number, "", "%.0f", "W", "888W", "88W"},
     MenuLine{"Power  ", "%.0f", " W"}, std::nullopt, "", "", "", "", 1},
    {Battery, "battery", "BATTERY", "%", 100, Hue::Mint, TintRule::Fixed,
     // The prefix is the charging state's symbol, chosen by the label.
     LabelForm{"showBattery", "Battery", LabelStyle::Number, "", "%.0f", "%", "\U0001F50B100%", "\U0001F50B100%"},
     std::nullopt, std::nullopt, "", "", "", "", 1},
    {NetDown, "net_down", "NETWORK", " B/s", 0, Hue::Indigo, TintRule::Fixed,
     LabelForm{"showNetDown", "Net Download", LabelStyle::Rate, "\u2193", "", "", "\u2193888.8M", "\u2193888K"},
     std::nullopt, std::nullopt, "brimlo_network_receive_bytes_total", "Bytes received on every interface but loopback.", "", "", 1},
    {NetUp, "net_up", "NETWORK", " B/s", 0, Hue::Indigo, TintRule::Fixed,
     LabelForm{"showNetUp", "Net Upload", LabelStyle::Rate, "\u2191", "", "", "\u2191888.8M", "\u2191888K"},
     std::nullopt, std::nullopt, "brimlo_network_transmit_bytes_total", "Bytes sent on every interface but loopback.", "", "", 1},
    {DiskFree, "disk_free", "DISK FREE", " GB", 0, Hue::Gray, TintRule::Usage, std::nullopt, std::nullopt,
     std::nullopt, "", "", "", "", 1},
    {FanSpeed, "fan", "FAN", " rpm", 6000, Hue::Teal, TintRule::Usage,
     LabelForm{"showFan", "Fan Speed", LabelStyle::Number, "", "%.0f", "rpm", "8888rpm", "8888rpm"},
     MenuLine{"Fan  ", "%.0f", " rpm"}, ExtraCard{"FAN", "%.0f", " rpm"}, "", "", wire::key::fans, wire::key::maxRpm, 1},
    {DiskRead, "disk_read", "DISK READ", " B/s", 200.0 * 1048576, Hue::Blue, TintRule::Fixed,
     LabelForm{"showDiskRead", "Disk Read", LabelStyle::Rate, "R", "", "", "R888.8M", "R888K"},
     MenuLine{"Disk read  ", "", "", LabelStyle::Rate}, ExtraCard{"DISK READ", "", "", LabelStyle::Rate}, "", "", wire::key::diskIo, wire::key::readBps, 1},
    {DiskWrite, "disk_write", "DISK WRITE", " B/s", 200.0 * 1048576, Hue::Orange, TintRule::Fixed,
     LabelForm{"showDiskWrite", "Disk Write", LabelStyle::Rate, "W", "", "", "W888.8M", "W888K"},
     MenuLine{"Disk write  ", "", "", LabelStyle::Rate}, ExtraCard{"DISK WRITE", "", "", LabelStyle::Rate}, "", "", wire::key::diskIo, wire::key::writeBps, 1},
    // The NPU's busy share, 0 to 1 on the wire, as a percentage.
    {Npu, "npu", "NPU", "%", 100, Hue::Yellow, TintRule::Usage, std::nullopt, std::nullopt, std::nullopt, "", "",
     wire::key::npu, wire::key::usage, 100},
}};

constexpr bool rowsInOrder()
{
    for (std::size_t i = 0; i < kRows.size(); ++i)
        if (figureIndex(kRows[i].id) != i)
            return false;
    return true;
}
static_assert(rowsInOrder(), "one row per figure, in the enum's order");

} // namespace

namespace Catalogue {

const FigureSpec& spec(Figure f)
{
    return kRows[figureIndex(f)];
}

std::span<const FigureSpec> all()
{
    return kRows;
}

std::optional<Figure> byLabelOption(std::string_view option)
{
    for (const FigureSpec& row : kRows)
        if (row.label && row.label->option == option)
            return row.id;
    return std::nullopt;
}

} // namespace Catalogue
