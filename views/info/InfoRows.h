#pragma once

#include "engine/ServerSample.h"
#include "engine/ServerSample.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

// What the hardware info window has read about this machine so far.
struct InfoFigures {
    QString modelID = QStringLiteral("…");
    double storageFreeGB = 0;  // GiB
    double storageTotalGB = 0; // GiB
    QString storageType = QStringLiteral("…");
    std::vector<GpuInfo> gpus; // as the latest sample lists them
};

struct InfoRow {
    QString name;
    QString value;

    bool operator==(const InfoRow&) const = default;
};

// The window's rows, top to bottom: the model, the chip rows when there is a chip
// description, then the storage rows. Only what the machine reports is described.
QList<InfoRow> infoRows(const InfoFigures& figures, const std::optional<ChipInfo>& soc,
                        const MeasuredFigures& measured = {});

// "SSD / NVMe", "Rotational" or "Unknown".
QString storageTypeText(StorageMedium medium);
