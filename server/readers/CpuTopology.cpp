/*
 * Splits the online CPUs into an efficiency and a performance cluster, then gives each its core
 * count and clock steps. discoverTopology tries the PMU lists, then the capacities, then calls
 * everything performance; an empty efficiency list is the signal to try the next way. The set
 * algorithms used here need ascending input, so the online list must be sorted.
 */
#include "server/readers/CpuTopology.h"

#include "server/readers/CpuInfo.h"
#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <algorithm>
#include <set>
#include <string>

namespace server {
namespace {

std::vector<int> intersect(const std::vector<int>& a, const std::vector<int>& b)
{
    std::vector<int> out;
    std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
    return out;
}

int physicalCores(const Roots& roots, const std::vector<int>& cpus)
{
    // Threads of one core report the same sibling list, so distinct texts count cores: 0-1, 0-1,
    // 2-3, 2-3 is two cores.
    std::set<std::string> cores;
    for (int cpu : cpus) {
        const std::string dir = roots.sys + "/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        auto siblings = readTrimmed(dir + "core_cpus_list");
        if (!siblings) siblings = readTrimmed(dir + "thread_siblings_list");
        // A CPU without a list counts as a core of its own. The "cpu" prefix keeps its key apart
        // from a real list such as "3".
        cores.insert(siblings ? *siblings : "cpu" + std::to_string(cpu));
    }
    return static_cast<int>(cores.size());
}

Cluster makeCluster(const Roots& roots, std::vector<int> cpus, const std::vector<FreqPolicy>& policies)
{
    Cluster c;
    c.cpus = std::move(cpus);
    if (c.cpus.empty()) return c;
    c.cores = physicalCores(roots, c.cpus);
    // One shared CPU is enough, so a policy that spans both clusters adds its steps to both.
    for (const FreqPolicy& p : policies)
        if (!intersect(p.cpus, c.cpus).empty()) c.stepsMHz = mergeSteps(c.stepsMHz, p.stepsMHz);
    return c;
}

} // namespace

ClusterSplit splitByCapacity(const std::vector<int>& cpus, const std::vector<std::uint64_t>& capacity)
{
    ClusterSplit split;
    // The two lists are paired by index, and minmax_element on an empty list would give iterators
    // that must not be dereferenced.
    if (cpus.empty() || cpus.size() != capacity.size()) return split;
    const auto [lo, hi] = std::minmax_element(capacity.begin(), capacity.end());
    for (std::size_t i = 0; i < cpus.size(); ++i) {
        // Capacities 250, 760 and 1024 send only the first CPU to efficiency.
        if (*lo != *hi && capacity[i] == *lo)
            split.efficiency.push_back(cpus[i]);
        else
            split.performance.push_back(cpus[i]);
    }
    return split;
}

ClusterSplit splitByPmu(const Roots& roots, const std::vector<int>& online)
{
    ClusterSplit split;
    const std::string base = roots.sys + "/devices/";
    std::vector<int> core, atom;
    bool sawCore = false;
    for (const std::string& name : listDir(base)) {
        // The underscore matters: the single PMU of a non-hybrid machine is named plain "cpu" and
        // must not match.
        if (!startsWith(name, "cpu_")) continue;
        const auto text = readFile(base + name + "/cpus", 64 * 1024);
        if (!text) continue;
        const auto cpus = parseCpuList(*text);
        if (name == "cpu_core") {
            sawCore = true;
            core = cpus;
        } else {
            atom.insert(atom.end(), cpus.begin(), cpus.end());
        }
    }
    // Lists from several PMUs were appended one after another, and intersect needs one ascending
    // list.
    std::sort(atom.begin(), atom.end());
    // An empty cpus file means that core type is switched off: nothing to split.
    if (!sawCore || core.empty() || atom.empty()) return split;
    split.efficiency = intersect(atom, online);
    // An online CPU that no PMU names lands in performance, so none is lost.
    for (int cpu : online)
        if (!std::binary_search(split.efficiency.begin(), split.efficiency.end(), cpu))
            split.performance.push_back(cpu);
    return split;
}

Topology discoverTopology(const Roots& roots, const std::vector<int>& online,
                          const std::vector<FreqPolicy>& policies)
{
    ClusterSplit split = splitByPmu(roots, online);
    // This also holds when every efficiency CPU is offline.
    if (split.efficiency.empty()) {
        std::vector<int> withCapacity;
        std::vector<std::uint64_t> capacity;
        for (int cpu : online) {
            const auto v =
                readU64(roots.sys + "/devices/system/cpu/cpu" + std::to_string(cpu) + "/cpu_capacity");
            // One CPU without a capacity leaves the list short, and the size check below then
            // rejects the partial result.
            if (!v) break;
            withCapacity.push_back(cpu);
            capacity.push_back(*v);
        }
        if (withCapacity.size() == online.size()) split = splitByCapacity(withCapacity, capacity);
        if (split.efficiency.empty()) split = ClusterSplit{{}, online};
    }
    Topology t;
    t.efficiency = makeCluster(roots, std::move(split.efficiency), policies);
    t.performance = makeCluster(roots, std::move(split.performance), policies);
    return t;
}

} // namespace server
