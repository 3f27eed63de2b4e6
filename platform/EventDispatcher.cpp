/*
 * Puts the environment request in place in the constructor and withdraws it in settle(), which
 * touches nothing unless this object made it.
 */
#include "platform/EventDispatcher.h"

#include <QByteArray>
#include <QtGlobal>

namespace {
constexpr const char* kNoGlib = "QT_NO_GLIB";
}

EventDispatcherChoice::EventDispatcherChoice()
{
    if (qEnvironmentVariableIsSet(kNoGlib))
        return;
    qputenv(kNoGlib, "1");
    setHere_ = true;
}

void EventDispatcherChoice::settle()
{
    if (setHere_)
        qunsetenv(kNoGlib);
    setHere_ = false;
}
