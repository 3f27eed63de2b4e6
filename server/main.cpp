#include "server/Args.h"
#include "server/Serve.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const macmon::ParsedArgs parsed = macmon::parseArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        // The reason goes last: the app keeps the last line as the error to show.
        std::fprintf(stderr, "%sbrimlo-server: %s\n", macmon::usageText().c_str(), parsed.error.c_str());
        return 2;
    }
    switch (parsed.options.action) {
    case macmon::Options::Action::Help:
        std::fputs(macmon::usageText().c_str(), stdout);
        return 0;
    case macmon::Options::Action::Version:
        std::printf("brimlo-server %s (Brimlo's metrics server for Linux)\n", BRIMLO_VERSION);
        return 0;
    case macmon::Options::Action::Serve:
        break;
    }
    return macmon::serve(parsed.options);
}
