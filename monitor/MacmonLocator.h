#pragma once

#include <QString>

#include <optional>

// The first executable macmon among the places it is looked for: the bundle's
// Contents/MacOS and Contents/Resources, Homebrew's two prefixes, then
// ~/.local/bin and ~/Downloads/macmon.
std::optional<QString> findMacmon(const QString& bundlePath, const QString& homePath);
