#pragma once

#include "engine/ServerSample.h"

#include <QByteArray>

#include <optional>
#include <string>

// The sample decoder as it was on QJsonDocument: every byte through Qt's own JSON
// reader. Kept for the tests to compare the allocation-light decoder against.
std::optional<ServerSample> referenceDecodeSample(const QByteArray& json);

// The document with every number that Qt's reader takes through a double (all but
// plain integers within 64 signed bits) written as that double, shortest form: what
// the reference decoder sees of it.
QByteArray numbersAsReadThroughDoubles(const QByteArray& json);

struct DecoderComparison {
    bool accepted = false;  // by our decoder
    std::string difference; // empty when the two agree within the rule
};

// Our decoder against the reference, by the rule in SampleDecoder.h: they agree on the
// document, or ours agrees with the reference once every number is written as the
// double the reference reads.
DecoderComparison compareDecoders(const QByteArray& json);
