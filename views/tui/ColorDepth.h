#pragma once

#include <QByteArray>
#include <QRgb>


// How many colours a terminal shows, as its environment tells.
enum class ColorDepth { None, Basic16, Palette256, TrueColor };

// NO_COLOR set to anything but the empty string means no colour at all; COLORTERM
// "truecolor" or "24bit" means 24-bit colour; a TERM naming 256 colours the xterm
// palette; any other TERM the sixteen ANSI colours.
ColorDepth colorDepthFor(const QByteArray& term, const QByteArray& colorTerm, const QByteArray& noColor);
ColorDepth colorDepthFromEnvironment();

// The SGR parameters (";38;…") that set the foreground to `rgb` in `depth`; empty for None.
QByteArray foregroundParameters(QRgb rgb, ColorDepth depth);
// The xterm palette index nearest to `rgb` (the 6×6×6 cube or the grey ramp).
int palette256Index(QRgb rgb);
// The nearest of the sixteen ANSI colours, 0-15.
int basic16Index(QRgb rgb);
