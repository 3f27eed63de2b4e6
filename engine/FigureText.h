#pragma once

#include <QString>

#include <optional>
#include <string_view>

// Stands for a figure the machine did not measure, wherever a figure is shown.
inline const QString kMissingFigure = QStringLiteral("\u2014");

// One figure's number in printf's form ("%.1f"), or the dash in its place. Callers keep
// the figure's own prefix and unit around it ("GPU —%", "— °C", "G—°"), so a reader can
// tell which figure is missing, in the panel as on the cards.
QString figureNumber(std::optional<double> value, const char* format);

// "1.5 MB/s", "12 KB/s", "512 B/s": a rate in the menu and on the cards.
QString formatNet(double bytesPerSecond);

// A text of the figure catalogue (UTF-8) as the views show it.
QString catalogueText(std::string_view utf8);
