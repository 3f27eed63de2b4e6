#pragma once

#include "server/readers/CpuFreq.h"
#include "server/readers/Roots.h"

#include <cstdint>
#include <vector>

namespace server {

struct Cluster {
    std::vector<int> cpus; // logical CPU numbers
    int cores = 0;         // physical cores
    std::vector<std::uint32_t> stepsMHz;
};

struct Topology {
    Cluster efficiency;
    Cluster performance;
};

struct ClusterSplit {
    std::vector<int> efficiency;
    std::vector<int> performance;
};

// ARM big.LITTLE: the lowest capacity is the efficiency cluster, every other
// capacity goes to performance. Equal capacities (x86 writes 1024 everywhere)
// split nothing: all CPUs are performance cores.
ClusterSplit splitByCapacity(const std::vector<int>& cpus, const std::vector<std::uint64_t>& capacity);

// Intel hybrid parts expose one perf PMU per core type (cpu_core, cpu_atom, and
// on some parts a low-power atom PMU); anything but cpu_core is efficiency.
// Returns an empty split when the machine is not hybrid.
ClusterSplit splitByPmu(const Roots& roots, const std::vector<int>& online);

Topology discoverTopology(const Roots& roots, const std::vector<int>& online,
                          const std::vector<FreqPolicy>& policies);

} // namespace server
