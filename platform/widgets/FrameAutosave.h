#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class SettingsStore;

// A window's place kept across runs, under "NSWindow Frame <name>" in the shared store
// as the text "x y width height": the window's position with its frame, and its
// content size. Attaching restores the stored frame; from then on every showing,
// move and resize stores it again.
namespace FrameAutosave {

QString key(const QString& name);

QString encode(const QRect& frame);
// None for anything but four whole numbers with a sensible positive size.
std::optional<QRect> decode(const QString& text);

// A frame whose title bar is not wholly on the usable areas (a screen that has gone,
// a resolution that shrank, a larger scale) moves whole onto the nearest one,
// shrinking to fit it. No areas: the frame as it is.
QRect ontoScreens(const QRect& frame, const QList<QRect>& areas);
// The height of the frame's top strip that must be on screen: the title bar.
inline constexpr int reachableEdge = 40;

bool hasFrame(const QString& name, const SettingsStore& defaults);

// Places a window that has nothing (usable) stored; none leaves it where it is.
using FirstPlacement = std::function<void(QWidget*)>;

// A fixed-size window keeps its size; a resizable one takes the stored size within
// its limits.
void attach(QWidget* window, const QString& name, SettingsStore& defaults, const FirstPlacement& first = {});
void attach(QWidget* window, const QString& name);

} // namespace FrameAutosave
