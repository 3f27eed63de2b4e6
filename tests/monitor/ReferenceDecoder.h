#pragma once

#include "monitor/MacmonOutput.h"

#include <QByteArray>

#include <optional>

// The sample decoder as it was on QJsonDocument: every byte through Qt's own JSON
// reader. Kept for the tests to compare the allocation-light decoder against.
std::optional<MacmonOutput> referenceDecodeMacmonOutput(const QByteArray& json);
