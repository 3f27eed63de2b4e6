/*
 * Turns the command line into options or a one-line error message. parseArgs() walks the arguments
 * once and checks each value as it meets it, so the first bad argument ends the parse. A request
 * for help or the version ends it at once too, but with success. Nothing is printed or started
 * here; the caller acts on the result.
 */
#include "server/Args.h"

#include "server/readers/Text.h"

#include <arpa/inet.h>
#include <cstdlib>

namespace server {
namespace {

// Accepts numeric addresses only, as inet_pton() looks up no names. The buffer fits the 16 bytes
// of an IPv6 address, the larger of the two kinds, and its content is not used.
bool isAddress(const std::string& host)
{
    unsigned char buf[16];
    return ::inet_pton(AF_INET, host.c_str(), buf) == 1 || ::inet_pton(AF_INET6, host.c_str(), buf) == 1;
}

ParsedArgs fail(std::string error)
{
    ParsedArgs r;
    r.error = std::move(error);
    return r;
}

} // namespace

std::string usageText()
{
    return "usage: brimlo-server serve [--port PORT] [-i MS] [--host ADDR] [--procfs DIR] [--sysfs DIR]\n"
           "                          [--home DIR] [--power-from URL]\n"
           "  serve             serve samples as JSON at http://ADDR:PORT/json and the\n"
           "                    machine's metrics for Prometheus at http://ADDR:PORT/metrics;\n"
           "                    its processes at http://ADDR:PORT/processes[?limit=N&sort=memory]\n"
           "  -p, --port PORT   TCP port (default 19191; 0 lets the system choose)\n"
           "  -i, --interval MS sampling period in milliseconds, at least 100 (default 1000)\n"
           "  --host ADDR       address to listen on (default 127.0.0.1, this machine only);\n"
           "                    0.0.0.0 or :: lets other machines reach the server\n"
           "  --procfs DIR      read /proc from DIR (default /proc)\n"
           "  --sysfs DIR       read /sys from DIR (default /sys)\n"
           "  --home DIR        report the free space of the volume holding DIR\n"
           "                    (default $HOME, else /)\n"
           "  --power-from URL  where no energy counter is readable, take the power figures\n"
           "                    from another server's samples on this machine, such as the\n"
           "                    brimlo-server service: http://127.0.0.1:9191/json\n"
           "  -h, --help        show this help\n"
           "  -V, --version     show the version\n";
}

ParsedArgs parseArgs(const std::vector<std::string>& args)
{
    Options o;
    // An unset or empty HOME leaves the default in place; a later --home replaces either.
    if (const char* home = std::getenv("HOME"); home && *home) o.roots.home = home;
    bool haveCommand = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        std::string value;
        bool inlineValue = false;
        // Splits --port=9000 into --port and 9000, at the first equals sign, so the value may hold
        // more of them. Short options are not split: -p=9000 ends as an unknown option.
        if (startsWith(arg, "--")) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                value = arg.substr(eq + 1);
                arg.resize(eq);
                inlineValue = true;
            }
        }
        // Moves i onto the next argument when the value stands there, so that the loop does not
        // read it again as an option. A value starting with a dash is taken like any other and
        // left to the option's own check.
        auto takeValue = [&]() -> bool {
            if (inlineValue) return true;
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };

        // Returns before the check for a missing command, so --help alone succeeds. Arguments
        // ahead of it must still be valid, and those after it are not looked at.
        if (arg == "-h" || arg == "--help") {
            o.action = Options::Action::Help;
            return ParsedArgs{true, o, {}};
        }
        if (arg == "-V" || arg == "--version") {
            o.action = Options::Action::Version;
            return ParsedArgs{true, o, {}};
        }
        if (arg == "-p" || arg == "--port") {
            if (!takeValue()) return fail("option " + arg + " needs a port number");
            const auto port = parseU64(value);
            // The digit check refuses signs and blanks whatever parseU64() makes of them. The
            // limit makes the cast to int exact.
            if (!port || *port > 65535 || value.find_first_not_of("0123456789") != std::string::npos)
                return fail("invalid port '" + value + "': expected a number from 0 to 65535");
            o.port = static_cast<int>(*port);
        } else if (arg == "-i" || arg == "--interval") {
            if (!takeValue()) return fail("option " + arg + " needs a period in milliseconds");
            const auto ms = parseU64(value);
            // 99 is refused and 100 accepted. The upper limit is the largest int, so the cast
            // below loses nothing.
            if (!ms || value.find_first_not_of("0123456789") != std::string::npos || *ms < kMinIntervalMs ||
                *ms > kMaxIntervalMs)
                return fail("invalid interval '" + value + "': expected milliseconds from " +
                            std::to_string(kMinIntervalMs) + " to " + std::to_string(kMaxIntervalMs));
            o.intervalMs = static_cast<int>(*ms);
        } else if (arg == "--host") {
            if (!takeValue()) return fail("option --host needs an address");
            // isAddress() would refuse the name, so it is replaced by the IPv4 loopback address
            // first.
            if (value == "localhost") value = "127.0.0.1";
            if (!isAddress(value))
                return fail("invalid address '" + value + "': expected an IPv4 or IPv6 address");
            o.host = value;
        } else if (arg == "--procfs" || arg == "--sysfs") {
            // An inline --procfs= counts as having a value, so emptiness needs its own check.
            if (!takeValue() || value.empty()) return fail("option " + arg + " needs a directory");
            (arg == "--procfs" ? o.roots.proc : o.roots.sys) = value;
        } else if (arg == "--power-from") {
            if (!takeValue()) return fail("option --power-from needs an address");
            o.powerFrom = parsePowerFrom(value);
            if (!o.powerFrom)
                return fail("invalid address '" + value + "': expected http://127.0.0.1:PORT/json, on this machine");
        } else if (arg == "--home") {
            if (!takeValue() || value.empty()) return fail("option --home needs a directory");
            o.roots.home = value;
        } else if (!arg.empty() && arg[0] == '-') {
            return fail("unknown option '" + arg + "'");
        } else if (arg == "serve" && !haveCommand) {
            // Options may stand on either side of the command. A second serve falls through to the
            // unexpected argument error.
            haveCommand = true;
        } else {
            return fail("unexpected argument '" + arg + "'");
        }
    }
    if (!haveCommand) return fail("missing command: serve");
    return ParsedArgs{true, o, {}};
}

} // namespace server
