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
