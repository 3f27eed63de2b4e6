/*
 * Combines two signs of an autostart, either one being enough.
 */
#include "login/LoginLaunch.h"

#include <QtGlobal>

namespace LoginLaunch {

bool takeMark(int argc, const char* const* argv)
{
    // Read before the next line clears it.
    bool marked = !qEnvironmentVariableIsEmpty(sessionVariable);
    qunsetenv(sessionVariable);
    for (int i = 1; i < argc && argv[i]; ++i)
        marked = marked || argument == QLatin1String(argv[i]);
    return marked;
}

} // namespace LoginLaunch
