#pragma once

#include "monitor/MacmonOutput.h"
#include "monitor/SnakeCaseKeys.h"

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
std::optional<MacmonOutput> decodeMacmonOutput(const QByteArray& json);
