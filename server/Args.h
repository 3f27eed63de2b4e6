#pragma once

#include <string>
#include <vector>

namespace macmon {

struct Options {
    enum class Action { Serve, Help, Version };
    Action action = Action::Serve;
    std::string host = "127.0.0.1";
    int port = 19191;
    int intervalMs = 1000;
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
constexpr int kMaxIntervalMs = 3600 * 1000;

} // namespace macmon
