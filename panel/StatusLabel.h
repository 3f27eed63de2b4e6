#pragma once

#include "panel/LabelSettings.h"

#include <QString>
#include <QStringList>

struct Snapshot;

namespace StatusLabel {

inline const QString emptyTitle = QStringLiteral("Brimlo");
inline const QString toolTip = QStringLiteral("Brimlo - right-click for stats");

// What the panel item shows, composed together from one reading of the figures.
struct Texts {
    QString title;     // compose()
    QString hostTitle; // composeForHost()
    QString guide;     // widest()
};
Texts composeAll(const LabelSettings& settings, const Snapshot& snapshot);

// The label's text for these settings and figures.
QString compose(const LabelSettings& settings, const Snapshot& snapshot);

// The widest text these settings can produce, so the panel can keep its width.
QString widest(const LabelSettings& settings);

// The label as panel hosts get it: each number padded on the left to the digits its
// figure realistically takes (a percentage to 100, a temperature or power to two
// digits, RAM to its total's, a rate to three), with U+2007 FIGURE SPACE per missing
// digit (and U+2008 PUNCTUATION SPACE for a missing decimal point), so hosts that
// ignore the guide keep the label's width steady as digits come and go.
QString composeForHost(const LabelSettings& settings, const Snapshot& snapshot);

// The padding rule for one part: `part`'s first number padded to the first number
// of `guidePart` (a text of that figure at the width to keep). A part without a number, or with as many digits, is left as it is.
QString padToGuide(const QString& part, const QString& guidePart);

// "↓1.5M", "↑12K", "↓512B": the label's short rate.
QString formatNetShort(double bytesPerSecond, const QString& prefix);

// The informational lines at the top of the quick-stats menu, in order.
QStringList quickStatsLines(const Snapshot& snapshot);

} // namespace StatusLabel
