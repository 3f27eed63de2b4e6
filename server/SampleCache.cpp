/*
 * Each reply is built once as a finished HTTP response in a shared, immutable string, so a caller
 * still sending an old one keeps it alive after the cache replaces it. With a window of 0.5, one
 * built at 10.0 serves requests until just before 10.5.
 */
#include "server/SampleCache.h"

#include "server/http/HttpRequest.h"

namespace server {

SampleCache::SampleCache(Sampler& sampler, double windowSeconds) : sampler_(sampler), window_(windowSeconds)
{}

std::shared_ptr<const std::string> SampleCache::reply(double now)
{
    if (sample_.fresh(now, window_)) return sample_.reply;
    sample_.reply = std::make_shared<const std::string>(jsonResponse(200, toJson(sampler_.take(now), socJson_)));
    sample_.at = now;
    ++taken_;
    return sample_.reply;
}

std::shared_ptr<const std::string> SampleCache::metricsReply(double now)
{
    if (metrics_.fresh(now, window_)) return metrics_.reply;
    const Reading reading = sampler_.read(now);
    metrics_.reply = std::make_shared<const std::string>(
        httpResponse(200, kExpositionContentType, exposition_.render(reading, sampler_.sources())));
    metrics_.at = now;
    return metrics_.reply;
}

} // namespace server
