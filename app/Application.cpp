#include "app/Application.h"

#include "app/AppLaunch.h"
#include "panel/AppIcon.h"

#include <QTimer>

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Brimlo"));
    setOrganizationDomain(QStringLiteral("brimlo.app"));
    setDesktopFileName(QStringLiteral("com.brimlo.app"));
    setWindowIcon(AppIcon::icon());
    // Brimlo lives in the panel: closing its last window never ends it.
    setQuitOnLastWindowClosed(false);
}

Application::~Application() = default;

Application* Application::instance()
{
    return qobject_cast<Application*>(QCoreApplication::instance());
}

int Application::run(AppLaunch& delegate)
{
    delegate.prepareLaunch();
    // Finishing launching is reported from the running event loop, as on the home platform.
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.finishLaunch(); });
    return exec();
}

void Application::terminate()
{
    // Not quit(): since Qt 6 that first asks every window to close, and the dashboard
    // answers a close by hiding, which would cancel quitting.
    QCoreApplication::exit(0);
}
