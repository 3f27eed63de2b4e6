#include "app/AppDelegate.h"
#include "app/Application.h"
#include "platform/TerminationSignals.h"

#include <cstdio>

int main(int argc, char* argv[])
{
    if (!Application::hasDisplay()) {
        std::fputs("brimlo: no graphical display found (DISPLAY and WAYLAND_DISPLAY are unset); "
                   "Brimlo needs a desktop session to show its panel item.\n",
                   stderr);
        return 2;
    }
    Application app(argc, argv);
    TerminationSignals::quitOnTermination(&app);
    int status = 0;
    {
        // The core lives exactly as long as the event loop; destroying it stops the server.
        AppDelegate delegate;
        status = app.run(delegate);
    }
    return status;
}
