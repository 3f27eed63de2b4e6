#pragma once

#include <QPalette>

// The application's palette for the desktop's light or dark preference.
namespace DesktopPalette {

// Dark window and text colours with accents that stay readable on them.
QPalette dark();

// Makes every window dark, or gives back the palette the application started with.
// Widgets hear of it through their palette-change events.
void apply(bool dark);

} // namespace DesktopPalette
