#pragma once

#include "server/readers/RemotePower.h"
#include "server/readers/Roots.h"

#include <optional>
#include <string>
#include <vector>

namespace server {

struct Options {
    enum class Action { Serve, Help, Version };
    Action action = Action::Serve;
    std::string host = "127.0.0.1";
    int port = 19191;
    int intervalMs = 1000;
    Roots roots; // where /proc and /sys are read from (a container mounts the host's elsewhere), and the home folder
    // Power figures from another server on this machine when no energy counter is readable here.
    std::optional<RemotePowerSource> powerFrom;
};

struct ParsedArgs {
    bool ok = false;
    Options options;
    std::string error; // one line, when !ok
};

// The arguments after the program name: "serve --port P -i MS" and friends.
ParsedArgs parseArgs(const std::vector<std::string>& args);
std::string usageText();

constexpr int kMinIntervalMs = 100;
// The longest period a timer of the app can carry, so every interval the app sends
// is served (the app takes nothing longer as an interval).
constexpr int kMaxIntervalMs = 2147483647;

} // namespace server
