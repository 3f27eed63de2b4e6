#pragma once

#include <cstdio>
#include <optional>

// The options that answer and leave before anything of Brimlo's starts: --help and
// --version. Gives the exit status when one of them was given, none otherwise.
std::optional<int> answerInformationalOption(int argc, const char* const* argv, std::FILE* out);

// Whether the command line holds this option.
bool hasOption(int argc, const char* const* argv, const char* option);
