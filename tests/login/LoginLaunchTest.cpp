#include "login/LoginLaunch.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The autostart entry's argument or the session's variable marks a login launch; the
// variable never stays behind for the programs Brimlo starts.
TEST(LoginLaunch, TheArgumentOrTheSessionVariableMarksTheLaunch)
{
    struct Case {
        QList<const char*> args; // after the program
        const char* variable;    // none: unset
        bool marked;
    };
    const Case cases[] = {
        {{}, nullptr, false},
        {{"--autostart"}, nullptr, true},
        {{"-platform", "offscreen", "--autostart"}, nullptr, true},
        {{"--autostart=no"}, nullptr, false},
        {{"--AUTOSTART"}, nullptr, false},
        {{"autostart"}, nullptr, false},
        {{}, "10d2e4a5c1b0f7e6a9", true},
        {{}, "", false},
        {{"--autostart"}, "10d2e4a5c1b0f7e6a9", true},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv{"/usr/bin/brimlo"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(nullptr);
        if (c.variable)
            qputenv(LoginLaunch::sessionVariable, c.variable);
        else
            qunsetenv(LoginLaunch::sessionVariable);
        SCOPED_TRACE(std::string(argv.size() > 2 ? argv[argv.size() - 2] : "(no argument)") + ", variable "
                     + (c.variable ? c.variable : "(unset)"));
        EXPECT_EQ(LoginLaunch::takeMark(int(argv.size() - 1), argv.data()), c.marked);
        EXPECT_FALSE(qEnvironmentVariableIsSet(LoginLaunch::sessionVariable));
    }
    // The program's own name is not an argument.
    const char* named[] = {"--autostart", nullptr};
    EXPECT_FALSE(LoginLaunch::takeMark(1, named));
}
