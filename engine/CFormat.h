#pragma once

#include <QString>

// printf's own text for a number format ("%.1f%%"), with a decimal point whatever the
// locale. A value exactly half-way rounds to even, as every documented figure does. QString::asprintf and arg() round half away
// from zero, so they must not be used for figures.
QString cformat(const char* format, ...) __attribute__((format(printf, 1, 2)));
