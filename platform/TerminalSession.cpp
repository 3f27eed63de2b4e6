#include "platform/TerminalSession.h"

#include "platform/DisplayProbe.h"

#include <QByteArray>
#include <QtGlobal>

namespace {
bool gActive = false;
}

namespace TerminalSession {

bool startIfNoDisplay()
{
    // A platform chosen by the user (or by the tests) is taken at its word.
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || DisplayProbe::displayAnswers())
        return false;
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    gActive = true;
    return true;
}

bool isActive()
{
    return gActive;
}

} // namespace TerminalSession
