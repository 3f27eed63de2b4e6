#pragma once

#include "server/Exposition.h"
#include "server/Sample.h"
#include "server/Sampler.h"

#include <cstdint>
#include <memory>
#include <string>

namespace server {

// Samples on demand. A request takes a new sample, measured from the previous
// one, unless the last sample is younger than the window: then it gets that one
// again. Several clients polling at the interval share one sample, and with
// nobody asking nothing is read and nothing wakes up.
//
// The metrics are read the same way, within the same window, but apart from the
// samples: a scrape never moves the point the next sample is measured from.
class SampleCache {
public:
    // `windowSeconds` is usually half the sampling interval, so a client that
    // polls at the interval gets a fresh sample every time despite timer jitter.
    SampleCache(Sampler& sampler, double windowSeconds);

    // The complete HTTP reply for a request arriving at `now` (monotonic seconds).
    std::shared_ptr<const std::string> reply(double now);
    // The same for the metrics.
    std::shared_ptr<const std::string> metricsReply(double now);
    // Reads the machine for the first scrape's rates to be measured from.
    void primeMetrics(double now) { exposition_.prime(sampler_.read(now), sampler_.sources()); }
    std::uint64_t samplesTaken() const { return taken_; }

private:
    struct Cached {
        double at = 0;
        std::shared_ptr<const std::string> reply;
        // A clock that went backwards (it should not) takes a new reading rather
        // than serving an old one forever.
        bool fresh(double now, double window) const { return reply && now >= at && now - at < window; }
    };

    Sampler& sampler_;
    double window_;
    std::uint64_t taken_ = 0;
    Cached sample_;
    Cached metrics_;
    SocJson socJson_;
    Exposition exposition_;
};

} // namespace server
