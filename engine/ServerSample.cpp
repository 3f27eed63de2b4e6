/*
 * Turns the raw fields of a sample into the figures and labels that are displayed. The file-local
 * helpers take the vectors apart and settle what a short or empty one yields; the public methods
 * add units and scaling. Usage figures fall back to 0 when data is absent, while the chip's clocks
 * and GPU core count come back as an empty optional. Nothing is stored, so results follow the
 * fields as they stand at the call.
 */
#include "engine/ServerSample.h"

namespace {

double usageRatioPct(const std::vector<double>& v)
{
    // The ratio is the second element: {1200, 0.25} gives 25. A shorter vector gives 0 instead of
    // reading past its end.
    return v.size() >= 2 ? v[1] * 100.0 : 0.0;
}

double frequency(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : v[0];
}

// A last step of 0 counts as unknown, even if earlier steps are not 0.
std::optional<double> lastStep(const std::vector<std::uint32_t>& steps)
{
    return steps.empty() || steps.back() == 0 ? std::nullopt : std::optional<double>(steps.back());
}

} // namespace

QString ChipInfo::coreLabel() const
{
    // Only what the machine reported: a count of none is not known, not zero. Joined
    // piece by piece: chained arg() would read a "%1" inside a label as a placeholder.
    QString label;
    // Cluster labels appear only when both counts are known. With one of them 0 the sum is simply
    // the other count, so 0 and 1 gives "1 core".
    if (ecpuCores > 0 && pcpuCores > 0)
        label = QString::number(ecpuCores) + ecpuLabel + QLatin1Char('+') + QString::number(pcpuCores) + pcpuLabel;
    else if (const int cores = ecpuCores + pcpuCores; cores > 0)
        label = QString::number(cores) + (cores == 1 ? QStringLiteral(" core") : QStringLiteral(" cores"));
    // The plus sign is left out when no CPU count came before, giving "10GPU" alone.
    if (gpuCores > 0)
        label += (label.isEmpty() ? QString() : QStringLiteral("+")) + QString::number(gpuCores) + QStringLiteral("GPU");
    return label;
}

std::optional<double> ChipInfo::ecpuMaxMHz() const
{
    return lastStep(ecpuFreqs);
}

std::optional<double> ChipInfo::pcpuMaxMHz() const
{
    return lastStep(pcpuFreqs);
}

std::optional<double> ChipInfo::gpuMaxMHz() const
{
    // Starting from 0 makes an empty list and one of only zeros end alike, as none.
    std::uint32_t best = 0;
    for (std::uint32_t f : gpuFreqs)
        best = f > best ? f : best;
    return best > 0 ? std::optional<double>(best) : std::nullopt;
}

std::optional<int> ChipInfo::knownGpuCores() const
{
    return gpuCores > 0 ? std::optional<int>(gpuCores) : std::nullopt;
}

double ServerSample::cpuPct() const { return cpuUsagePct * 100.0; }
double ServerSample::ecpuPct() const { return usageRatioPct(ecpuUsage); }
double ServerSample::pcpuPct() const { return usageRatioPct(pcpuUsage); }
double ServerSample::gpuPct() const { return usageRatioPct(gpuUsage); }
double ServerSample::ecpuFreqMHz() const { return frequency(ecpuUsage); }
double ServerSample::pcpuFreqMHz() const { return frequency(pcpuUsage); }
double ServerSample::gpuFreqMHz() const { return frequency(gpuUsage); }
double ServerSample::ramTotalGB() const { return static_cast<double>(memory.ramTotal) / bytesPerGiB; }
double ServerSample::ramUsedGB() const { return static_cast<double>(memory.ramUsage) / bytesPerGiB; }
double ServerSample::ramPct() const
{
    const double total = ramTotalGB();
    // Guards the division: a sample without a RAM total reads 0, not NaN or infinity.
    return total > 0 ? ramUsedGB() / total * 100.0 : 0.0;
}
double ServerSample::swapTotalGB() const { return static_cast<double>(memory.swapTotal) / bytesPerGiB; }
double ServerSample::swapUsedGB() const { return static_cast<double>(memory.swapUsage) / bytesPerGiB; }
