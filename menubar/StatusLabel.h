#pragma once

#include "menubar/MenuBarSettings.h"

#include <QString>
#include <QStringList>

struct MacmonOutput;

// Everything the label and the quick-stats menu read from the monitor at one moment.
struct StatusInputs {
    const MacmonOutput* sample = nullptr; // none before the first sample
    double batteryLevel = 0;              // percent
    bool isOnBattery = false;
    bool isCharging = false;
    double networkDownBps = 0;
    double networkUpBps = 0;
};

namespace StatusLabel {

inline const QString emptyTitle = QStringLiteral("Brimlo");
inline const QString toolTip = QStringLiteral("Brimlo - right-click for stats");

// The label's text for these settings and figures.
QString compose(const MenuBarSettings& settings, const StatusInputs& inputs);

// The widest text these settings can produce, so the panel can keep its width.
QString widest(const MenuBarSettings& settings);

// "↓1.5M", "↑12K", "↓512B": the label's short rate.
QString formatNetShort(double bytesPerSecond, const QString& prefix);
// "1.5 MB/s", "12 KB/s", "512 B/s": the menu's rate.
QString formatNet(double bytesPerSecond);

// The informational lines at the top of the quick-stats menu, in order.
QStringList quickStatsLines(const StatusInputs& inputs);

} // namespace StatusLabel
