#pragma once

#include <QString>

// Folders of the source and build trees, for fixtures and the built programs.
inline QString sourceDir() { return QStringLiteral(BRIMLO_SOURCE_DIR); }
inline QString binaryDir() { return QStringLiteral(BRIMLO_BINARY_DIR); }
inline QString bundleDir() { return QStringLiteral(BRIMLO_BUNDLE_DIR); }
inline QString brimloPath() { return bundleDir() + QStringLiteral("/Contents/MacOS/brimlo"); }
inline QString serverPath() { return bundleDir() + QStringLiteral("/Contents/MacOS/macmon"); }
