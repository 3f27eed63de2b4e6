/*
 * Decides whether Qt opens windows or the terminal serves as the panel, by setting QT_QPA_PLATFORM
 * before Qt reads it and recording the choice in the globals below. One of the start functions
 * runs first. If startIfNoDisplay() leaves the choice to a display, it may add offscreen as a
 * second platform, and fellBack() later compares that with what Qt really took. The globals have
 * no lock.
 */
#include "platform/terminal/TerminalSession.h"

#include "platform/terminal/DisplayProbe.h"
#include "platform/terminal/TerminalScreen.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <utility>

#include <sys/stat.h>

namespace {
// These three flags are only ever set, so a choice of the terminal holds for the rest of the
// process.
bool gActive = false;
bool gDashboardOnly = false;
bool gTextPanel = false;
TerminalSession::LineFormat gFormat = TerminalSession::LineFormat::Plain;
// The platform asked for when Qt was given a fallback, and the variable as it was.
QByteArray gWanted;
// None when the variable was unset or empty; fellBack() then removes it instead of putting a value
// back.
std::optional<QByteArray> gUserPlatform;

constexpr char kOffscreen[] = "offscreen";

// An entry may carry parameters after a colon: "xcb:name=value" gives "xcb".
QByteArray platformOf(const QByteArray& entry)
{
    const qsizetype colon = entry.indexOf(':');
    return (colon < 0 ? entry : entry.left(colon)).trimmed();
}

// Qt tries a ";"-separated list in order: offscreen after the display's own platform
// turns a missing plugin (no qt6-wayland) or a display that refuses it into a start
// Brimlo can notice, instead of an abort.
void askWithFallback(const QByteArray& platforms)
{
    // "xcb" becomes "xcb;offscreen" with gWanted "xcb". A list that already names offscreen stays
    // as it is and gWanted stays empty, so fellBack() reports nothing for it.
    const QByteArrayList entries = platforms.split(';');
    const QByteArray first = platformOf(entries.value(0));
    if (first.isEmpty() || first == kOffscreen)
        return;
    for (const QByteArray& entry : entries) {
        if (platformOf(entry) == kOffscreen)
            return;
    }
    gWanted = first;
    qputenv("QT_QPA_PLATFORM", platforms + ';' + kOffscreen);
}

// gWanted is not set here: offscreen is the intended platform, not a fallback to be explained.
void startTerminal()
{
    qputenv("QT_QPA_PLATFORM", QByteArray(kOffscreen));
    gActive = true;
}

} // namespace

namespace TerminalSession {

Platform choose(bool userChosePlatform, bool waylandAnswers, bool x11Answers)
{
    if (userChosePlatform)
        return Platform::AsChosen;
    if (x11Answers)
        return Platform::Xcb;
    if (waylandAnswers)
        return Platform::Wayland;
    return Platform::Offscreen;
}

bool startIfNoDisplay()
{
    // Cleared first, so that fellBack() cannot act on the outcome of an earlier call.
    gWanted.clear();
    gUserPlatform.reset();
    const bool userChose = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (userChose)
        gUserPlatform = qgetenv("QT_QPA_PLATFORM");
    const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
    const QString x11 = qEnvironmentVariable("DISPLAY");
    // Neither socket is tried when the user named a platform, since choose() would ignore the
    // answers.
    const bool waylandUp = !userChose && !wayland.isEmpty() &&
                           DisplayProbe::waylandAnswers(wayland, qEnvironmentVariable("XDG_RUNTIME_DIR"));
    const bool x11Up = !userChose && !x11.isEmpty() && DisplayProbe::x11Answers(x11);
    switch (choose(userChose, waylandUp, x11Up)) {
    case Platform::AsChosen:
        askWithFallback(*gUserPlatform);
        return false;
    case Platform::Wayland:
        askWithFallback(QByteArrayLiteral("wayland"));
        return false;
    case Platform::Xcb:
        askWithFallback(QByteArrayLiteral("xcb"));
        return false;
    case Platform::Offscreen:
        startTerminal();
        return true;
    }
    return false;
}

bool startForTextPanel(bool asked, LineFormat format, int outFd)
{
    struct stat out{};
    // If fstat() fails, the output does not count as a pipe, and only an explicit request starts
    // the text panel.
    const bool pipe = ::fstat(outFd, &out) == 0 && S_ISFIFO(out.st_mode);
    if (!asked && !pipe)
        return false;
    startTerminal();
    gTextPanel = true;
    gFormat = format;
    return true;
}

std::optional<QString> startForDashboard()
{
    // Checked before anything changes, so a refusal leaves the environment and the flags
    // untouched.
    if (std::optional<QString> why = TerminalScreen::refusal(0, 1, qgetenv("TERM")))
        return why;
    startTerminal();
    gDashboardOnly = true;
    return std::nullopt;
}

std::optional<QString> fellBack(const QString& platformName, const QStringList& pluginFolders)
{
    if (gWanted.isEmpty())
        return std::nullopt;
    // Emptying gWanted makes this work once: a second call returns at the check above and leaves
    // the environment alone.
    const QByteArray wanted = std::exchange(gWanted, QByteArray());
    // What Brimlo starts gets the platform the session gave it.
    if (gUserPlatform)
        qputenv("QT_QPA_PLATFORM", *gUserPlatform);
    else
        qunsetenv("QT_QPA_PLATFORM");
    // The variable is restored before this test because the fallback entry must go even when the
    // display's own platform loaded.
    if (platformName != QLatin1String(kOffscreen))
        return std::nullopt;
    gActive = true;
    const QString name = QString::fromLatin1(wanted);
    // Qt's platform plugins are libq<name>.so, the Wayland one libqwayland-generic.so.
    const bool installed = std::any_of(pluginFolders.begin(), pluginFolders.end(), [&](const QString& folder) {
        const QString stem = folder + QStringLiteral("/platforms/libq") + name;
        return QFile::exists(stem + QStringLiteral(".so")) || QFile::exists(stem + QStringLiteral("-generic.so"));
    });
    // A plugin file that exists but was not used points to the display; otherwise the package is
    // named for Wayland alone.
    const QString why = installed ? QStringLiteral("could not reach the display")
                        : name == QLatin1String("wayland")
                            ? QStringLiteral("plugin is not installed (on Debian: qt6-wayland)")
                            : QStringLiteral("plugin is not installed");
    return QStringLiteral("Brimlo cannot open windows: Qt's \"%1\" platform %2. The terminal is the panel instead.")
        .arg(name, why);
}

bool isActive()
{
    return gActive;
}

bool isDashboardOnly()
{
    return gDashboardOnly;
}

bool isTextPanel()
{
    return gTextPanel;
}

LineFormat lineFormat()
{
    return gFormat;
}

} // namespace TerminalSession
