#pragma once

#include <QRect>
#include <QString>

#include <optional>

class QScreen;
class QWidget;
class UserDefaults;

// Where the main window sits, remembered across runs as text "x y w h" (the window's
// position with its frame, and its content size) under "NSWindow Frame BrimloMain".
namespace MainWindowFrame {

inline const QString key = QStringLiteral("NSWindow Frame BrimloMain");
inline constexpr QSize firstSize{820, 570};
inline constexpr int firstMargin = 10;

QString encode(const QRect& frame);
// None for anything that is not four whole numbers with a positive size.
std::optional<QRect> decode(const QString& text);

// The very first place: the top right of the screen's usable area, 10 from the corner.
QRect firstPlacement(const QRect& availableGeometry);

// Puts `window` where it was last time, or at the first place when nothing (usable)
// is stored.
void restore(QWidget* window, UserDefaults& defaults);
void save(const QWidget* window, UserDefaults& defaults);

} // namespace MainWindowFrame
