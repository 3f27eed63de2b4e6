/*
 * Picks the Qt platform by setting QT_QPA_PLATFORM and records in two flags whether the terminal
 * serves as the panel. startIfNoDisplay() probes the displays and lets choose() decide, while
 * startForDashboard() skips the probes and depends only on the terminal. Both must run before the
 * application object, which reads the variable when constructed.
 */
#include "platform/terminal/TerminalSession.h"

#include "platform/terminal/DisplayProbe.h"
#include "platform/terminal/TerminalScreen.h"

#include <QByteArray>
#include <QtGlobal>

namespace {
bool gActive = false;
bool gDashboardOnly = false;
}

namespace TerminalSession {

Platform choose(bool userChosePlatform, bool waylandAnswers, bool x11Answers)
{
    if (userChosePlatform)
        return Platform::AsChosen;
    if (waylandAnswers && x11Answers)
        return Platform::Xcb;
    // Exactly one answers here, so Qt's own pick stands: Wayland true with X11 false gives
    // AsChosen, while both true gave Xcb above.
    if (waylandAnswers || x11Answers)
        return Platform::AsChosen;
    return Platform::Offscreen;
}

bool startIfNoDisplay()
{
    const bool userChose = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (userChose)
        return false;
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    const QString x11 = qEnvironmentVariable("DISPLAY");
    const bool waylandUp =
        !wayland.isEmpty() && DisplayProbe::waylandAnswers(wayland, qEnvironmentVariable("XDG_RUNTIME_DIR"));
    const bool x11Up = !x11.isEmpty() && DisplayProbe::x11Answers(x11);
    switch (choose(userChose, waylandUp, x11Up)) {
    case Platform::AsChosen:
        return false;
    case Platform::Xcb:
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
        return false;
    case Platform::Offscreen:
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        gActive = true;
        return true;
    }
    return false;
}

std::optional<QString> startForDashboard()
{
    // Checked first, so a refusal leaves the environment and both flags untouched.
    if (std::optional<QString> why = TerminalScreen::refusal(0, 1, qgetenv("TERM")))
        return why;
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    gActive = true;
    gDashboardOnly = true;
    return std::nullopt;
}

bool isActive()
{
    return gActive;
}

bool isDashboardOnly()
{
    return gDashboardOnly;
}

} // namespace TerminalSession
