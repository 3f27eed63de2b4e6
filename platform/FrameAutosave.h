#pragma once

#include <QString>

class QWidget;
class UserDefaults;

// A window's place kept across runs, under "NSWindow Frame <name>" in the shared store
// as "x y width height". Attaching restores a stored frame (the size only for a
// resizable window); from then on every move, resize and hide stores it again.
namespace FrameAutosave {

QString key(const QString& name);
bool hasFrame(const QString& name, const UserDefaults& defaults);
void attach(QWidget* window, const QString& name, UserDefaults& defaults);
void attach(QWidget* window, const QString& name);

} // namespace FrameAutosave
