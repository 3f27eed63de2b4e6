#include "app/AppLaunch.h"
#include "app/CommandLine.h"
#include "app/Application.h"
#include "app/LaunchGate.h"
#include "login/LoginLaunch.h"
#include "platform/process/QtMessages.h"
#include "platform/process/QtStartChoices.h"
#include "platform/session/SignalNotifier.h"
#include "platform/terminal/TerminalSession.h"

#include <QGuiApplication>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

int main(int argc, char* argv[])
{
    if (const std::optional<int> answered = answerInformationalOption(argc, argv, stdout))
        return *answered;
    // Read before anything is started that could inherit the session's mark.
    const bool loginLaunch = LoginLaunch::takeMark(argc, argv);
    // A normal start prints nothing of Qt's; without a display the terminal becomes
    // the panel, and a Wayland session with XWayland runs on X11. With --dashboard the
    // terminal it was started from shows the dashboard, display or not; a text panel
    // (output a pipe, or --text / --json) gets label lines, display or not.
    QtMessages::installStartFilter();
    const bool json = hasOption(argc, argv, "--json");
    if (hasOption(argc, argv, "--dashboard")) {
        if (const std::optional<QString> why = TerminalSession::startForDashboard()) {
            std::fprintf(stderr, "%s\n", why->toLocal8Bit().constData());
            return 2;
        }
    } else {
        const bool asked = json || hasOption(argc, argv, "--text");
        // A session whose output is a pipe (`sway | tee log`) hands that pipe to its
        // autostart entries: a login launch stays a panel item unless asked for text.
        const bool textPanel =
            (asked || !loginLaunch) &&
            TerminalSession::startForTextPanel(asked, json ? TerminalSession::LineFormat::WaybarJson
                                                           : TerminalSession::LineFormat::Plain);
        if (!textPanel)
            TerminalSession::startIfNoDisplay();
    }
    QtStartChoices qtChoices;
    Application app(argc, argv);
    // The display's platform plugin is missing (no qt6-wayland) or failed: the terminal
    // takes over rather than Qt aborting.
    if (const std::optional<QString> why =
            TerminalSession::fellBack(QGuiApplication::platformName(), QCoreApplication::libraryPaths()))
        std::fprintf(stderr, "%s\n", why->toLocal8Bit().constData());

    // One Brimlo per user: a later launch hands itself to the running one and leaves
    // before it starts a server or a panel item. A text panel's Brimlo is a label of its
    // own: handing over would only open the running one's dashboard.
    SingleInstance instance(SingleInstance::Config{});
    const std::optional<int> gateStatus =
        TerminalSession::isTextPanel() ? std::nullopt : passLaunchGate(instance, TerminalSession::isActive());
    // The gate's bus connection started Qt's D-Bus thread, which has chosen its dispatcher too.
    qtChoices.settle();
    if (gateStatus)
        return *gateStatus;

    // A session ending (SIGTERM, SIGHUP) or Ctrl+C quits like "Quit Brimlo", so the
    // core below is torn down and stops its server. The terminal item watches these
    // signals itself.
    std::unique_ptr<SignalNotifier> quitSignals;
    if (!TerminalSession::isActive()) {
        quitSignals = std::make_unique<SignalNotifier>(std::vector<int>{SIGINT, SIGTERM, SIGHUP});
        QObject::connect(quitSignals.get(), &SignalNotifier::raised, &app, &Application::terminate,
                         Qt::QueuedConnection);
    }

    int status = 0;
    {
        // The core lives exactly as long as the event loop; destroying it stops the server.
        AppLaunch delegate(loginLaunch);
        QObject::connect(&instance, &SingleInstance::activateRequested, &delegate,
                         &AppLaunch::reactivate);
        status = app.run(delegate);
        // The next launch may take over while this one stops its server.
        instance.release();
    }
    return status;
}
