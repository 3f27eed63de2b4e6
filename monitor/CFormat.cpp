/*
 * Formats printf-style text into a QString, using a stack buffer when the text fits and a heap
 * buffer otherwise.
 */
#include "monitor/CFormat.h"

#include <cstdarg>
#include <cstdio>

QString cformat(const char* format, ...)
{
    char small[128];
    va_list args;
    va_start(args, format);
    // The first pass uses up args, so a second pass needs its own copy.
    va_list again;
    va_copy(again, args);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return {};
    }
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        return QString::fromUtf8(small, n);
    }
    QByteArray big(n, Qt::Uninitialized);
    // The terminator lands in the spare byte QByteArray keeps past its size.
    std::vsnprintf(big.data(), static_cast<size_t>(n) + 1, format, again);
    va_end(again);
    return QString::fromUtf8(big);
}
