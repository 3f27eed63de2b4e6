/*
 * Answers the help and version options straight from the raw arguments, with no need for a Qt
 * application object, and leaves all others unanswered.
 */
#include "app/CommandLine.h"

#include "BuildSettings.h"

#include <cstring>

namespace {

constexpr const char kUsage[] =
    "usage: brimlo [--autostart | --dashboard]\n"
    "Shows live CPU, GPU, memory, power and network figures in the desktop's panel.\n"
    "Without a display the terminal becomes the panel; piped, each label change is one line.\n"
    "\n"
    "  --autostart   started at login: stay in the panel, open no window\n"
    "  --dashboard   show the dashboard in this terminal (d, q, Esc or Ctrl-C leave)\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n";

} // namespace

std::optional<int> answerInformationalOption(int argc, const char* const* argv, std::FILE* out)
{
    // Starts at 1 to skip the program name, and the first match wins: "--version --help" prints
    // only the version. Matching is exact, so "--helpme" goes unanswered.
    for (int i = 1; i < argc && argv[i]; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, out);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fprintf(out, "Brimlo %s\n", BuildSettings::version);
            return 0;
        }
    }
    return std::nullopt;
}
