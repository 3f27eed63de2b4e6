#pragma once

#include "engine/ServerSample.h"
#include "engine/SnakeCaseKeys.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Decodes one JSON sample. Strict: a required field absent, null or of the wrong
// kind, a number outside its field's width, or a malformed "soc" rejects the whole
// sample. Unknown keys are ignored. Two departures keep honest samples: a null
// temperature is read as not measured (the outside tool's later releases send it
// where no sensor can be read), and our server's "unmeasured" list marks figures
// it could not measure. Keys go through convertFromSnakeCase(). Thread-safe (no
// shared state).
//
// Counts (byte and core counts, frequency steps) are read exactly from their digits,
// never through a double, so a number a double cannot hold is taken as written:
// 18446744073709551615 is the largest byte count (a double makes it 2^64, out of
// range), 10000000000000000001 stays itself (not 10^19), and 0.99999999999999999 is a
// fraction and refused (not 1). Qt's reader, against which this decoder is tested,
// keeps only plain integers within 64 signed bits exact and reads every other number
// through a double: the two agree on every document once each such number is written
// as its double.
std::optional<ServerSample> decodeSample(const QByteArray& json);
