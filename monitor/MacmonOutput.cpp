/*
 * Derives percentages, clock speeds, GiB figures and a core label from the raw fields of a decoded
 * sample. Usage vectors carry the frequency at index 0 and a 0..1 ratio at index 1. Short or empty
 * vectors give zero or a fixed default instead of an out-of-range read.
 */
#include "monitor/MacmonOutput.h"

namespace {

double usageRatioPct(const std::vector<double>& v)
{
    return v.size() >= 2 ? v[1] * 100.0 : 0.0;
}

double frequency(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : v[0];
}

} // namespace

// With 4 "E" cores, 8 "P" cores and 10 GPU cores this gives "4E+8P+10GPU".
QString MacmonSocInfo::coreLabel() const
{
    // Joined piece by piece: chained arg() would read a "%1" inside a label as a placeholder.
    return QString::number(ecpuCores) + ecpuLabel + QLatin1Char('+') + QString::number(pcpuCores) + pcpuLabel
        + QLatin1Char('+') + QString::number(gpuCores) + QStringLiteral("GPU");
}

double MacmonSocInfo::ecpuMaxMHz() const
{
    // Taking the last entry as the maximum relies on the list being in ascending order.
    return ecpuFreqs.empty() ? 3000.0 : ecpuFreqs.back();
}

double MacmonSocInfo::pcpuMaxMHz() const
{
    return pcpuFreqs.empty() ? 4500.0 : pcpuFreqs.back();
}

double MacmonSocInfo::gpuMaxMHz() const
{
    // Scans the whole list, so order does not matter here; an empty or all-zero list gives 1500.
    std::uint32_t best = 0;
    for (std::uint32_t f : gpuFreqs)
        best = f > best ? f : best;
    return best > 0 ? best : 1500.0;
}

double MacmonOutput::cpuPct() const { return cpuUsagePct * 100.0; }
double MacmonOutput::ecpuPct() const { return usageRatioPct(ecpuUsage); }
double MacmonOutput::pcpuPct() const { return usageRatioPct(pcpuUsage); }
double MacmonOutput::gpuPct() const { return usageRatioPct(gpuUsage); }
double MacmonOutput::ecpuFreqMHz() const { return frequency(ecpuUsage); }
double MacmonOutput::pcpuFreqMHz() const { return frequency(pcpuUsage); }
double MacmonOutput::gpuFreqMHz() const { return frequency(gpuUsage); }
double MacmonOutput::ramTotalGB() const { return static_cast<double>(memory.ramTotal) / bytesPerGiB; }
double MacmonOutput::ramUsedGB() const { return static_cast<double>(memory.ramUsage) / bytesPerGiB; }
double MacmonOutput::ramPct() const
{
    // A total of zero would otherwise make this a division by zero.
    const double total = ramTotalGB();
    return total > 0 ? ramUsedGB() / total * 100.0 : 0.0;
}
double MacmonOutput::swapTotalGB() const { return static_cast<double>(memory.swapTotal) / bytesPerGiB; }
double MacmonOutput::swapUsedGB() const { return static_cast<double>(memory.swapUsage) / bytesPerGiB; }
