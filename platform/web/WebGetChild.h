#pragma once

#include <optional>

// The helper side of WebGet. Call first thing in main(), before anything else
// starts: when this process was started as the helper, it makes the request,
// reports on its standard output and gives the exit status to return; otherwise
// it does nothing and gives nothing.
std::optional<int> runWebGetChildIfAsked(int argc, char* argv[]);
