#pragma once

#include "server/readers/ProcessTable.h"
#include "server/readers/Roots.h"
#include "server/readers/UserNames.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace server {

struct ProcessQuery {
    enum class Sort { Cpu, Memory };
    Sort sort = Sort::Cpu;
    std::size_t limit = SIZE_MAX; // every process
};

// The query of GET /processes (after the '?'): "limit=N" (N >= 1) and "sort=cpu" or
// "sort=memory"; other names are left alone. None when a known one has a bad value.
std::optional<ProcessQuery> parseProcessQuery(std::string_view query);

// Each process's share of the GPU, 0-1, by PID, as the GPU reader tells it.
using GpuShares = std::unordered_map<int, double>;

// The /processes document for the table's last read: the processes in the query's
// order, CPU in percent of one core. Without GPU shares "gpu" is unmeasured.
std::string processesJson(ProcessTable& table, UserNames& users, const ProcessQuery& query,
                          const GpuShares* gpu, unsigned cpus);

// GET /processes. The table is read only for it: requests within the window share
// one read (each gets its own order and length), and the CPU figures of a read cover
// the time since the read before, so a client polling at its interval gets that
// interval, as /json's rates are measured. Nothing of the table is read for /json or
// /metrics; once no request came for `idleSeconds` the table is let go and the next
// request starts again, its figures each process's mean since it started.
class ProcessesEndpoint {
public:
    struct Config {
        Roots roots;
        double windowSeconds = 0.5;
        double idleSeconds = 10;
        std::string passwdPath;  // empty: the system's user database
        long ticksPerSecond = 0; // 0: the system's
        long pageBytes = 0;
        unsigned cpus = 0;
    };
    explicit ProcessesEndpoint(Config config);

    // The complete HTTP reply to a request with this query arriving at `now`
    // (monotonic seconds).
    std::shared_ptr<const std::string> reply(std::string_view query, double now);
    // When the table is let go unless asked for again; none while it holds nothing.
    std::optional<double> idleAt() const;
    // Lets the table go once its idle time has come.
    void expire(double now);

    // Asked once per read of the table, for every process's share of the GPU; none
    // when the machine cannot tell them.
    using GpuReader = std::function<std::optional<GpuShares>()>;
    void setGpuReader(GpuReader reader) { gpuReader_ = std::move(reader); }

    std::uint64_t reads() const { return reads_; }
    bool holding() const { return !table_.empty(); }

private:
    Config config_;
    ProcessTable table_;
    UserNames users_;
    GpuReader gpuReader_;
    std::optional<GpuShares> gpu_;
    unsigned cpus_ = 0;
    std::uint64_t reads_ = 0;
    double readAt_ = 0;
    double askedAt_ = 0;
};

} // namespace server
