#pragma once

#include <QColor>

// The desktop's named accent colours, one value each for light and dark palettes.
enum class NamedColor { Mint, Cyan, Blue, Purple, Green, Teal, Indigo, Orange, Yellow, Red, Gray };

QColor namedColor(NamedColor color, bool dark);
// For the application's current palette.
QColor namedColor(NamedColor color);
// True when the application's window colour is dark.
bool paletteIsDark();
