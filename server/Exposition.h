#pragma once

#include "server/Sampler.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace server {

inline constexpr std::string_view kExpositionContentType = "text/plain; version=0.0.4; charset=utf-8";

// The machine in Prometheus' text exposition format (0.0.4): gauges for what is
// read now, counters for what the kernel counts, and nothing for what this
// machine cannot measure.
//
// It keeps running totals, so a counter never steps back while the server runs:
// a RAPL counter wraps at its range and iowait ticks can step back, and a
// scraper would read either as a restart.
class Exposition {
public:
    std::string render(const Reading& r, const Sampler::Sources& src);
    // Takes the readings the first scrape's rates (GPU load from fdinfo, GPU power
    // from energy) are measured from.
    void prime(const Reading& r, const Sampler::Sources& src) { gpuMeter_.measure(gpuLook(src, r), r.time); }

private:
    struct Ticks {
        std::uint64_t busy = 0;
        std::uint64_t idle = 0;
    };
    struct Total {
        std::uint64_t last = 0; // the counter's own value, µJ
        std::uint64_t sum = 0;  // µJ counted since the server first read it, plus that first value
    };
    std::uint64_t energyTotal(const std::string& path, std::uint64_t value, std::uint64_t maxRange);

    std::vector<Ticks> ticks_; // per CPU, the highest seen
    std::map<std::string, Total> energy_;
    GpuMeter gpuMeter_; // rates between scrapes, apart from the samples' window
    DiskTotals disks_;
};

// A label value in the exposition's quoting; bytes that are not UTF-8 become U+FFFD.
std::string labelValue(std::string_view text);

} // namespace server
