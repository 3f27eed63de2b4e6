/*
 * Turns the command line into one action: print the usage or version and exit with 0, or run the
 * server and exit with its status. Arguments that do not parse end with status 2, apart from
 * serve()'s own 1.
 */
#include "server/Args.h"
#include "server/http/Serve.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const server::ParsedArgs parsed = server::parseArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        // The reason goes last: the app keeps the last line as the error to show.
        std::fprintf(stderr, "%sbrimlo-server: %s\n", server::usageText().c_str(), parsed.error.c_str());
        return 2;
    }
    switch (parsed.options.action) {
    case server::Options::Action::Help:
        std::fputs(server::usageText().c_str(), stdout);
        return 0;
    case server::Options::Action::Version:
        std::printf("brimlo-server %s (Brimlo's metrics server for Linux)\n", BRIMLO_VERSION);
        return 0;
    case server::Options::Action::Serve:
        break;
    }
    return server::serve(parsed.options);
}
