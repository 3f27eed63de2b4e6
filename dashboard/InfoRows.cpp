/*
 * Builds the label and value rows of the hardware information in display order: the model, then
 * five rows about the chip if its description is present, then storage.
 */
#include "dashboard/InfoRows.h"

#include "monitor/CFormat.h"

#include <cmath>

namespace {

// Cuts the fraction off instead of rounding, so 3503.9 gives "3503", and prints through an integer
// type so that large values never take exponent form.
QString integer(double value)
{
    return QString::number(static_cast<long long>(std::trunc(value)));
}

} // namespace

QList<InfoRow> infoRows(const InfoFigures& figures, const std::optional<MacmonSocInfo>& soc)
{
    QList<InfoRow> rows;
    rows.append({QStringLiteral("Model"), figures.modelID});
    // Without a chip description these rows are left out entirely, so callers cannot rely on a
    // fixed row count or index.
    if (soc) {
        const QString times = QStringLiteral(" × ");
        const QString max = QStringLiteral("  max ");
        const QString mhz = QStringLiteral(" MHz");
        rows.append({QStringLiteral("Chip"), soc->chipName});
        rows.append({QStringLiteral("E-Cores"), QString::number(soc->ecpuCores) + times + soc->ecpuLabel + max +
                                                    integer(soc->ecpuMaxMHz()) + mhz});
        rows.append({QStringLiteral("P-Cores"), QString::number(soc->pcpuCores) + times + soc->pcpuLabel + max +
                                                    integer(soc->pcpuMaxMHz()) + mhz});
        rows.append({QStringLiteral("GPU Cores"),
                     QString::number(soc->gpuCores) + QStringLiteral(" cores") + max + integer(soc->gpuMaxMHz()) + mhz});
        rows.append({QStringLiteral("Memory"), QString::number(soc->memoryGb) + QStringLiteral(" GB unified")});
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
        // Leaves the switch for the shared return below. Having no default label lets compilers
        // warn when a new medium is not handled.
        break;
    }
    return QStringLiteral("Unknown");
}
