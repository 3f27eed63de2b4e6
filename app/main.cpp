#include "app/AppDelegate.h"
#include "app/Application.h"
#include "platform/QtMessages.h"
#include "platform/SignalNotifier.h"
#include "platform/TerminalSession.h"

#include <csignal>
#include <memory>

int main(int argc, char* argv[])
{
    // A normal start prints nothing of Qt's; without a display the terminal becomes
    // the panel, and a Wayland session with XWayland runs on X11.
    QtMessages::installStartFilter();
    TerminalSession::startIfNoDisplay();
    Application app(argc, argv);

    // A session ending (SIGTERM, SIGHUP) or Ctrl+C quits like "Quit Brimlo", so the
    // core below is torn down and stops its server. The terminal item watches these
    // signals itself.
    std::unique_ptr<SignalNotifier> quitSignals;
    if (!TerminalSession::isActive()) {
        quitSignals = std::make_unique<SignalNotifier>(std::vector<int>{SIGINT, SIGTERM, SIGHUP});
        QObject::connect(quitSignals.get(), &SignalNotifier::raised, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
    }

    int status = 0;
    {
        // The core lives exactly as long as the event loop; destroying it stops the server.
        AppDelegate delegate;
        status = app.run(delegate);
    }
    return status;
}
