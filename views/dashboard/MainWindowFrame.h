#pragma once

#include "platform/widgets/FrameAutosave.h"

#include <QRect>
#include <QString>

class QWidget;

// Where the main window sits: kept by the frame autosave under "NSWindow Frame
// BrimloMain"; the very first time at the top right of the screen.
namespace MainWindowFrame {

inline const QString autosaveName = QStringLiteral("BrimloMain");
inline const QString key = FrameAutosave::key(autosaveName);
inline constexpr QSize firstSize{820, 570};
inline constexpr int firstMargin = 10;

// The very first place: the top right of the screen's usable area, 10 from the corner.
QRect firstPlacement(const QRect& availableGeometry);
// Sizes and moves `window` there (on the primary screen; without one only the size).
void placeFirstTime(QWidget* window);

} // namespace MainWindowFrame
