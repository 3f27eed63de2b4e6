/*
 * Turns the cpufreq policy directories into groups of CPUs with their clock steps in MHz.
 * discoverFreqPolicies collects kHz figures from whichever files a driver offers and passes them
 * through stepsFromKHz, whose ascending, duplicate-free result is what mergeSteps needs as input.
 */
#include "server/readers/CpuFreq.h"

#include "server/readers/CpuInfo.h"
#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <algorithm>

namespace server {

std::vector<std::uint64_t> parseNumberList(std::string_view text)
{
    std::vector<std::uint64_t> out;
    for (std::string_view f : splitFields(text))
        if (auto v = parseU64(f)) out.push_back(*v);
    return out;
}

std::vector<std::uint32_t> stepsFromKHz(const std::vector<std::uint64_t>& khz)
{
    std::vector<std::uint32_t> mhz;
    for (std::uint64_t k : khz) {
        // Rounds to the nearest MHz: 2899999 kHz becomes 2900. Anything under 500 kHz becomes 0
        // and is dropped.
        const std::uint64_t m = (k + 500) / 1000;
        if (m > 0 && m <= UINT32_MAX) mhz.push_back(static_cast<std::uint32_t>(m));
    }
    std::sort(mhz.begin(), mhz.end());
    // unique removes equal neighbours only, so the sort has to come first. kHz figures that round
    // to the same MHz merge here too.
    mhz.erase(std::unique(mhz.begin(), mhz.end()), mhz.end());
    return mhz;
}

std::vector<std::uint32_t> mergeSteps(const std::vector<std::uint32_t>& a,
                                      const std::vector<std::uint32_t>& b)
{
    std::vector<std::uint32_t> out;
    // Both inputs must be sorted: {800, 1600} and {1600, 2400} give {800, 1600, 2400}.
    std::set_union(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

std::vector<FreqPolicy> discoverFreqPolicies(const Roots& roots)
{
    std::vector<FreqPolicy> policies;
    const std::string base = roots.sys + "/devices/system/cpu/cpufreq/";
    for (const std::string& name : listDir(base)) {
        if (!startsWith(name, "policy")) continue;
        const std::string dir = base + name + "/";
        FreqPolicy p;
        auto related = readFile(dir + "related_cpus", 64 * 1024);
        if (!related) related = readFile(dir + "affected_cpus", 64 * 1024);
        if (!related) continue;
        p.cpus = parseCpuList(*related);
        // A policy without CPUs could never match a cluster.
        if (p.cpus.empty()) continue;
        p.curFreqPath = dir + "scaling_cur_freq";

        std::vector<std::uint64_t> khz;
        if (auto table = readFile(dir + "scaling_available_frequencies", 64 * 1024))
            khz = parseNumberList(*table);
        if (!khz.empty()) {
            if (auto boost = readFile(dir + "scaling_boost_frequencies", 64 * 1024))
                for (std::uint64_t k : parseNumberList(*boost))
                    khz.push_back(k);
        } else {
            // intel_pstate, amd-pstate and cppc have no table: min, a middle point, max.
            for (const char* file : {"cpuinfo_min_freq", "base_frequency", "amd_pstate_lowest_nonlinear_freq",
                                     "cpuinfo_max_freq"})
                if (auto v = readU64(dir + file)) khz.push_back(*v);
        }
        // The figures may arrive in any order and some may be missing. With none at all the policy
        // is still kept, with an empty step list.
        p.stepsMHz = stepsFromKHz(khz);
        policies.push_back(std::move(p));
    }
    return policies;
}

} // namespace server
