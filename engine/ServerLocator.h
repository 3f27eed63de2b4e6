#pragma once

#include <QString>

#include <optional>

// The first executable macmon among the places it is looked for: the bundle's
// Contents/MacOS and Contents/Resources, Homebrew's two prefixes, then
// ~/.local/bin and ~/Downloads/macmon.
std::optional<QString> findServer(const QString& bundlePath, const QString& homePath);

// Why findServer() found nothing, for the user. On a Mac the install advice fits;
// elsewhere the server ships inside the application folder, so the text names that
// place, and says when a file is there but may not be run.
QString serverMissingText(const QString& bundlePath, const QString& homePath);
