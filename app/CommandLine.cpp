/*
 * Reads the raw argument list with nothing but the C library, so both functions can run before any
 * Qt object exists. Each walks the arguments once and compares whole words, case included. One
 * prints an answer and gives an exit status, the other only reports whether an option is there.
 */
#include "app/CommandLine.h"

#include "BuildSettings.h"

#include <cstring>

namespace {

constexpr const char kUsage[] =
    "usage: brimlo [--autostart | --dashboard | --text | --json]\n"
    "Shows live CPU, GPU, memory, power and network figures in the desktop's panel.\n"
    "Without a display the terminal becomes the panel. With its output a pipe (a text\n"
    "panel: i3bar, swaybar, waybar, polybar) each label change is one line, display or not.\n"
    "\n"
    "  --autostart   started at login: stay in the panel, open no window\n"
    "  --dashboard   show the dashboard in this terminal (d, q, Esc or Ctrl-C leave)\n"
    "  --text        the label on standard output whatever it is, display or not\n"
    "  --json        as --text, each line a JSON object for waybar (\"return-type\": \"json\")\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n";

} // namespace

std::optional<int> answerInformationalOption(int argc, const char* const* argv, std::FILE* out)
{
    // Index 0 is the program name; a null entry ends the walk even when argc is larger. The first
    // match wins: `--version --help` prints only the version.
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

bool hasOption(int argc, const char* const* argv, const char* option)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        // The whole argument has to match: "--json" is found, "--json=1" is not.
        if (std::strcmp(argv[i], option) == 0)
            return true;
    }
    return false;
}
