/*
 * Turns measured values and catalogue bytes into display text.
 */
#include "engine/FigureText.h"

#include "engine/CFormat.h"

QString figureNumber(std::optional<double> value, const char* format)
{
    if (!value)
        return kMissingFigure;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return cformat(format, *value);
#pragma GCC diagnostic pop
}

QString catalogueText(std::string_view utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString formatNet(double r)
{
    // The unit is picked from the unrounded rate: 1536 gives "2 KB/s", 1572864 gives "1.5 MB/s",
    // and 1048575 still reads "1024 KB/s".
    if (r >= 1048576.0)
        return cformat("%.1f MB/s", r / 1048576.0);
    if (r >= 1024.0)
        return cformat("%.0f KB/s", r / 1024.0);
    return cformat("%.0f B/s", r);
}
