#include "server/SampleCache.h"

#include "server/HttpRequest.h"

namespace macmon {

SampleCache::SampleCache(Sampler& sampler, double windowSeconds) : sampler_(sampler), window_(windowSeconds) {}

std::shared_ptr<const std::string> SampleCache::reply(double now)
{
    // A clock that went backwards (it should not) takes a new sample rather than
    // serving an old one forever.
    if (reply_ && now >= takenAt_ && now - takenAt_ < window_) return reply_;
    reply_ = std::make_shared<const std::string>(jsonResponse(200, toJson(sampler_.take(now))));
    takenAt_ = now;
    ++taken_;
    return reply_;
}

} // namespace macmon
