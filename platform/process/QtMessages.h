#pragma once

#include <QString>
#include <QtGlobal>

// Qt's messages as Brimlo passes them on: a normal start prints nothing but
// Brimlo's own output.
namespace QtMessages {

// Puts a filter in front of the current message handler (once per process; call
// before the application object exists). Everything else goes on as before.
void installStartFilter();

// True for the notices the filter drops: only Qt's word that XDG_RUNTIME_DIR is
// not set (after su, over some SSH set-ups). Qt then makes its own private runtime
// folder and checks it, so the user has nothing to act on; a folder with the wrong
// owner or permissions is a different message and still shown.
bool isDropped(QtMsgType type, const QString& message);

} // namespace QtMessages
