/*
 * Picks the about window's text when the program is compiled, so a build holds one wording: macOS
 * gets its own, any other platform the Linux one.
 */
#include "platform/process/ProductDescription.h"

QString productDescription()
{
#if defined(Q_OS_MACOS)
    return QStringLiteral("Brimlo is a native macOS system monitor for Apple Silicon. CPU, GPU, memory, power, "
                          "temps, network, battery - live in your menu bar.");
#else
    return QStringLiteral("Brimlo is a native Linux system monitor for the desktop panel. CPU, GPU, memory, "
                          "power, temps, network, battery - live in your panel.");
#endif
}
