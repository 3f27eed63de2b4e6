#include "engine/CFormat.h"

#include <cstdarg>
#include <cstdio>

#include <locale.h>

namespace {

// The application takes LC_NUMERIC from the environment, and printf follows it: under
// de_DE "%.1f" writes "0,9". Figures are read by scripts and text panels too, so they
// are formatted in the C locale, for this thread only and only while formatting.
locale_t cNumericLocale()
{
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

class CNumbers {
public:
    CNumbers() : previous_(cNumericLocale() ? uselocale(cNumericLocale()) : static_cast<locale_t>(nullptr)) {}
    ~CNumbers()
    {
        if (previous_)
            uselocale(previous_);
    }
    CNumbers(const CNumbers&) = delete;
    CNumbers& operator=(const CNumbers&) = delete;

private:
    locale_t previous_;
};

} // namespace

QString cformat(const char* format, ...)
{
    const CNumbers numbers;
    char small[128];
    va_list args;
    va_start(args, format);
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
    std::vsnprintf(big.data(), static_cast<size_t>(n) + 1, format, again);
    va_end(again);
    return QString::fromUtf8(big);
}
