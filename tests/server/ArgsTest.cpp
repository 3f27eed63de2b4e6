/*
 * Runs argument lists through parseArgs and checks either the options it fills in or the error it
 * returns. Most cases sit in tables, one row per command line, and a loop parses each row and
 * compares the result with the row's other columns. The options are compared only once ok is true,
 * while a refused line is judged by its error text. The home folder cases also depend on the HOME
 * variable, which is process-wide state, so that test changes it for each row and puts it back
 * after the loop.
 */
#include "server/Args.h"

#include <gtest/gtest.h>

#include <cstdlib>

using server::Options;
using server::parseArgs;

TEST(Args, AcceptedCommandLines)
{
    struct Case {
        std::vector<std::string> args;
        Options::Action action;
        std::string host;
        int port;
        int interval;
    };
    // The rows also fix that options may come before the command, that a value may follow as its
    // own argument or after "=", that port 0 is accepted, and that "localhost" is stored as
    // 127.0.0.1. Help and version need no command.
    const Case cases[] = {
        {{"serve", "--port", "19191", "-i", "1000"},
         Options::Action::Serve,
         "127.0.0.1",
         19191,
         1000}, // as the app starts it
        {{"-i", "500", "serve"}, Options::Action::Serve, "127.0.0.1", 19191, 500},
        {{"serve", "-p", "0", "--interval", "100"}, Options::Action::Serve, "127.0.0.1", 0, 100},
        // Every interval the app can send, up to the longest period its timer carries.
        {{"serve", "-i", "3600001"}, Options::Action::Serve, "127.0.0.1", 19191, 3600001},
        {{"serve", "-i", "2147483647"}, Options::Action::Serve, "127.0.0.1", 19191, 2147483647},
        {{"serve", "--port=8080", "--interval=250", "--host=::1"}, Options::Action::Serve, "::1", 8080, 250},
        {{"serve", "--host", "0.0.0.0"}, Options::Action::Serve, "0.0.0.0", 19191, 1000},
        {{"serve", "--host", "localhost"}, Options::Action::Serve, "127.0.0.1", 19191, 1000},
        {{"--help"}, Options::Action::Help, "127.0.0.1", 19191, 1000},
        {{"serve", "-h"}, Options::Action::Help, "127.0.0.1", 19191, 1000},
        {{"--version"}, Options::Action::Version, "127.0.0.1", 19191, 1000},
    };
    for (const Case& c : cases) {
        const auto r = parseArgs(c.args);
        ASSERT_TRUE(r.ok) << testing::PrintToString(c.args) << ": " << r.error;
        EXPECT_EQ(r.options.action, c.action);
        EXPECT_EQ(r.options.host, c.host);
        EXPECT_EQ(r.options.port, c.port);
        EXPECT_EQ(r.options.intervalMs, c.interval);
        // No row names other roots, so these must be the defaults.
        EXPECT_EQ(r.options.roots.proc, "/proc");
        EXPECT_EQ(r.options.roots.sys, "/sys");
    }
    // A container mounts the host's /proc and /sys elsewhere.
    const auto rooted = parseArgs({"serve", "--procfs", "/host/proc", "--sysfs=/host/sys"});
    ASSERT_TRUE(rooted.ok) << rooted.error;
    EXPECT_EQ(rooted.options.roots.proc, "/host/proc");
    EXPECT_EQ(rooted.options.roots.sys, "/host/sys");
}

// The volume measured is the one holding $HOME, else /, unless --home names a folder.
TEST(Args, HomeFolderOfTheVolume)
{
    const char* saved = std::getenv("HOME");
    // Copied because the text getenv points to may change once setenv or unsetenv runs; afterwards
    // the pointer serves only to tell whether HOME was set.
    const std::string home = saved ? saved : "";
    struct Case {
        const char* env; // none: unset
        std::vector<std::string> args;
        std::string home;
    };
    // An empty HOME counts like an unset one and gives "/", and --home wins whether HOME is set or
    // not.
    const Case cases[] = {
        {"/home/ada", {"serve"}, "/home/ada"},
        {"", {"serve"}, "/"},
        {nullptr, {"serve"}, "/"},
        {"/home/ada", {"serve", "--home", "/srv/data"}, "/srv/data"},
        {nullptr, {"serve", "--home=/srv/data"}, "/srv/data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args) + " HOME=" + (c.env ? c.env : "(unset)"));
        // HOME has to be in place before the parse, whose result depends on it.
        if (c.env)
            ::setenv("HOME", c.env, 1);
        else
            ::unsetenv("HOME");
        const auto r = parseArgs(c.args);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.options.roots.home, c.home);
    }
    // An unset HOME is removed again rather than left as an empty string.
    if (saved)
        ::setenv("HOME", home.c_str(), 1);
    else
        ::unsetenv("HOME");
}

TEST(Args, RejectedCommandLinesSayWhy)
{
    struct Case {
        std::vector<std::string> args;
        std::string reasonPart;
    };
    // Several rows sit just past a limit: 99 fails where 100 is accepted above, 2147483648 is one
    // more than the largest accepted interval, and 65536 is one more than a 16-bit port can hold.
    // "--home=" with nothing after it is refused like a missing value.
    const Case cases[] = {
        {{}, "missing command"},
        {{"-i", "500"}, "missing command"},
        {{"serve", "-i", "99"}, "invalid interval '99'"},
        {{"serve", "-i", "1e3"}, "invalid interval"},
        {{"serve", "-i", "2147483648"}, "invalid interval '2147483648'"},
        {{"serve", "-i", "18446744073709551616"}, "invalid interval"},
        {{"serve", "-i"}, "needs a period"},
        {{"serve", "--port", "65536"}, "invalid port '65536'"},
        {{"serve", "--port", "-1"}, "invalid port"},
        {{"serve", "--port", "+80"}, "invalid port"},
        {{"serve", "--host", "example.com"}, "invalid address"},
        {{"serve", "--verbose"}, "unknown option '--verbose'"},
        {{"serve", "--procfs"}, "--procfs needs a directory"},
        {{"serve", "--sysfs="}, "--sysfs needs a directory"},
        {{"serve", "--home"}, "--home needs a directory"},
        {{"serve", "--home="}, "--home needs a directory"},
        {{"serve", "serve"}, "unexpected argument 'serve'"},
        {{"pipe"}, "unexpected argument 'pipe'"},
    };
    for (const Case& c : cases) {
        const auto r = parseArgs(c.args);
        EXPECT_FALSE(r.ok) << testing::PrintToString(c.args);
        // Only a part of the message is matched, so its other wording can change freely.
        EXPECT_NE(r.error.find(c.reasonPart), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << "one line: " << r.error;
    }
}

// Power is taken from another server on this machine only: a loopback address.
TEST(Args, PowerFromOnlyThisMachine)
{
    struct Case {
        const char* url;
        const char* host; // nullptr: refused
        int port;
        const char* path;
    };
    const Case cases[] = {
        {"http://127.0.0.1:9191/json", "127.0.0.1", 9191, "/json"},
        {"http://localhost:9191/json", "127.0.0.1", 9191, "/json"},
        {"http://127.8.9.10:9191", "127.8.9.10", 9191, "/json"},
        {"http://[::1]:9191/json", "::1", 9191, "/json"},
        {"http://127.0.0.1/json", "127.0.0.1", 80, "/json"},
        {"http://10.0.0.5:9191/json", nullptr, 0, ""},
        {"http://0.0.0.0:9191/json", nullptr, 0, ""},
        {"http://[::]:9191/json", nullptr, 0, ""},
        {"http://example.org:9191/json", nullptr, 0, ""},
        {"https://127.0.0.1:9191/json", nullptr, 0, ""},
        {"http://127.0.0.1:99999/json", nullptr, 0, ""},
        {"http://127.0.0.1:91a/json", nullptr, 0, ""},
        {"http://127.0.0.1:9191/js on", nullptr, 0, ""},
        {"127.0.0.1:9191", nullptr, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const auto r = parseArgs({"serve", "--power-from", c.url});
        // Covers both outcomes: a null host expects a refusal, and its port and path are then not
        // looked at.
        ASSERT_EQ(r.ok, c.host != nullptr) << r.error;
        if (!c.host) {
            EXPECT_NE(r.error.find(c.url), std::string::npos) << r.error;
            continue;
        }
        // Must hold before the lines below dereference it.
        ASSERT_TRUE(r.options.powerFrom);
        EXPECT_EQ(r.options.powerFrom->host, c.host);
        EXPECT_EQ(r.options.powerFrom->port, c.port);
        EXPECT_EQ(r.options.powerFrom->path, c.path);
    }
    EXPECT_FALSE(parseArgs({"serve"}).options.powerFrom);
}
