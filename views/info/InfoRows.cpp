#include "views/info/InfoRows.h"

#include "engine/CFormat.h"
#include "engine/FigureText.h"

#include <cmath>

namespace {

// A top clock as a plain integer (fraction dropped), or the dash where the machine lists none.
QString topClock(std::optional<double> mhz)
{
    return QStringLiteral("  max ") +
           (mhz ? QString::number(static_cast<long long>(std::trunc(*mhz))) : kMissingFigure) +
           QStringLiteral(" MHz");
}

} // namespace

QList<InfoRow> infoRows(const InfoFigures& figures, const std::optional<ChipInfo>& soc,
                        const MeasuredFigures& measured)
{
    QList<InfoRow> rows;
    rows.append({QStringLiteral("Model"), figures.modelID});
    if (soc) {
        const QString times = QStringLiteral(" × ");
        rows.append({QStringLiteral("Chip"), soc->chipName});
        // A machine of one core kind has no efficiency cores to describe.
        if (soc->ecpuCores > 0)
            rows.append({QStringLiteral("E-Cores"),
                         QString::number(soc->ecpuCores) + times + soc->ecpuLabel + topClock(soc->ecpuMaxMHz())});
        rows.append({QStringLiteral("P-Cores"),
                     QString::number(soc->pcpuCores) + times + soc->pcpuLabel + topClock(soc->pcpuMaxMHz())});
        // Nothing known of a GPU (no core count, no clock range): no row about one.
        const std::optional<int> gpuCores = soc->knownGpuCores();
        if (gpuCores || soc->gpuMaxMHz())
            rows.append({QStringLiteral("GPU Cores"), (gpuCores ? QString::number(*gpuCores) : kMissingFigure) +
                                                          QStringLiteral(" cores") + topClock(soc->gpuMaxMHz())});
        // Every GPU the server lists, the one the figures describe first.
        for (std::size_t i = 0; i < figures.gpus.size(); ++i) {
            const GpuInfo& gpu = figures.gpus[i];
            const QString kind = gpu.discrete ? QStringLiteral("discrete") : QStringLiteral("integrated");
            rows.append({figures.gpus.size() == 1 ? QStringLiteral("GPU") : QStringLiteral("GPU %1").arg(i + 1),
                         gpu.name + QStringLiteral("  (") + kind + (gpu.asleep ? QStringLiteral(", asleep") : QString()) +
                             QLatin1Char(')')});
        }
        rows.append({QStringLiteral("Memory"), QString::number(soc->memoryGb) + QStringLiteral(" GB") +
                                                   (measured.memoryKind ? QStringLiteral(" unified") : QString())});
    }
    rows.append({QStringLiteral("Storage Type"), figures.storageType});
    rows.append({QStringLiteral("Storage Free"),
                 cformat("%.1f / %.1f GB", figures.storageFreeGB, figures.storageTotalGB)});
    return rows;
}

QString storageTypeText(StorageMedium medium)
{
    switch (medium) {
    case StorageMedium::SolidState:
        return QStringLiteral("SSD / NVMe");
    case StorageMedium::Rotational:
        return QStringLiteral("Rotational");
    case StorageMedium::Unknown:
        break;
    }
    return QStringLiteral("Unknown");
}
