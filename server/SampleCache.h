#pragma once

#include "server/Sampler.h"

#include <cstdint>
#include <memory>
#include <string>

namespace macmon {

// Samples on demand. A request takes a new sample, measured from the previous
// one, unless the last sample is younger than the window: then it gets that one
// again. Several clients polling at the interval share one sample, and with
// nobody asking nothing is read and nothing wakes up.
class SampleCache {
public:
    // `windowSeconds` is usually half the sampling interval, so a client that
    // polls at the interval gets a fresh sample every time despite timer jitter.
    SampleCache(Sampler& sampler, double windowSeconds);

    // The complete HTTP reply for a request arriving at `now` (monotonic seconds).
    std::shared_ptr<const std::string> reply(double now);
    std::uint64_t samplesTaken() const { return taken_; }

private:
    Sampler& sampler_;
    double window_;
    double takenAt_ = 0;
    std::uint64_t taken_ = 0;
    std::shared_ptr<const std::string> reply_;
};

} // namespace macmon
