// The sample decoder against the reference decoder on Qt's JSON reader: both must
// accept and reject the same documents and read the same figures, by the rule in
// engine/SampleDecoder.h (counts are read as written, not through a double).

#include "ReferenceDecoder.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const DecoderComparison result = compareDecoders(json);
    if (!result.difference.empty()) {
        std::fprintf(stderr, "decoders disagree: %s\n", result.difference.c_str());
        std::abort();
    }
    return 0;
}
