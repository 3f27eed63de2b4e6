/*
 * Answers GET /processes with a JSON list built from a cached read of the process table. A
 * request's query is parsed first, then the table is read again only if the last read is older
 * than the window, and the list is sorted and cut for that request alone. The GPU shares and CPU
 * count are kept beside the table, so replies sharing a read agree. Expiry empties the table,
 * which makes the next request read afresh.
 */
#include "server/http/ProcessesEndpoint.h"

#include "server/Sample.h"
#include "server/http/HttpRequest.h"
#include "server/readers/Text.h"

#include <algorithm>
#include <charconv>
#include <numeric>
#include <unistd.h>
#include <vector>

namespace server {
namespace {

unsigned onlineCpus()
{
    const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on failure, so the count falls back to 1 and is never 0.
    return n > 0 ? static_cast<unsigned>(n) : 1u;
}

} // namespace

// Walks the pairs between '&' signs; when a name repeats, the last value wins.
// "limit=5&sort=memory" gives 5 and Memory, while an empty query keeps the defaults.
std::optional<ProcessQuery> parseProcessQuery(std::string_view query)
{
    ProcessQuery q;
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const auto eq = pair.find('=');
        const std::string_view name = pair.substr(0, eq);
        const std::string_view value =
            eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        if (name == "limit") {
            std::uint64_t n = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // The end check refuses trailing characters such as "5x", and ec refuses a number too
            // large for 64 bits.
            if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n == 0)
                return std::nullopt;
            q.limit = n > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(n);
        } else if (name == "sort") {
            if (value == "cpu")
                q.sort = ProcessQuery::Sort::Cpu;
            else if (value == "memory")
                q.sort = ProcessQuery::Sort::Memory;
            else
                return std::nullopt;
        }
    }
    return q;
}

std::string processesJson(ProcessTable& table, UserNames& users, const ProcessQuery& query,
                          const GpuShares* gpu, unsigned cpus)
{
    using Process = ProcessTable::Process;
    const std::vector<Process>& all = table.processes();
    // Sorting indices leaves the table's own order alone, which describe() relies on below to find
    // the row.
    std::vector<std::size_t> order(all.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto byCpu = [&all](std::size_t a, std::size_t b) {
        const Process& x = all[a];
        const Process& y = all[b];
        if (x.cpuPercent != y.cpuPercent) return x.cpuPercent > y.cpuPercent;
        if (x.rssBytes != y.rssBytes) return x.rssBytes > y.rssBytes;
        // The PID settles ties, so equal processes keep the same order from one reply to the next.
        return x.pid < y.pid;
    };
    const auto byMemory = [&all](std::size_t a, std::size_t b) {
        const Process& x = all[a];
        const Process& y = all[b];
        if (x.rssBytes != y.rssBytes) return x.rssBytes > y.rssBytes;
        if (x.cpuPercent != y.cpuPercent) return x.cpuPercent > y.cpuPercent;
        return x.pid < y.pid;
    };
    // Only the first count entries get sorted: with 300 processes and limit=20, the other 280 stay
    // unordered and are not described. "total" still says 300.
    const std::size_t count = std::min(query.limit, order.size());
    const auto middle = order.begin() + static_cast<std::ptrdiff_t>(count);
    if (query.sort == ProcessQuery::Sort::Memory)
        std::partial_sort(order.begin(), middle, order.end(), byMemory);
    else
        std::partial_sort(order.begin(), middle, order.end(), byCpu);

    std::string o;
    o.reserve(128 + count * 112);
    o += "{\"scale\":\"core\",\"cpus\":";
    appendJsonUnsigned(o, cpus);
    if (table.measuredOverWindow()) {
        o += ",\"window\":\"interval\",\"window_seconds\":";
        appendJsonNumber(o, table.windowSeconds());
    } else {
        o += ",\"window\":\"since_start\"";
    }
    o += ",\"total\":";
    appendJsonUnsigned(o, all.size());
    o += ",\"processes\":[";
    for (std::size_t k = 0; k < count; ++k) {
        const Process& p = table.describe(order[k]);
        if (k) o += ',';
        o += "{\"pid\":";
        appendJsonUnsigned(o, static_cast<std::uint64_t>(p.pid));
        o += ",\"name\":";
        o += jsonString(p.name);
        if (p.uid) {
            o += ",\"user\":";
            o += jsonString(users.of(*p.uid));
        }
        o += ",\"cpu\":";
        appendJsonNumber(o, p.cpuPercent);
        o += ",\"rss_bytes\":";
        appendJsonUnsigned(o, p.rssBytes);
        o += ",\"start_ticks\":";
        appendJsonUnsigned(o, p.startTicks);
        if (gpu) {
            const auto it = gpu->find(p.pid);
            o += ",\"gpu\":";
            // A process without an entry counts as 0; a share of 0.25 is written as 25, and one
            // above 1 as 100.
            appendJsonNumber(o, it == gpu->end() ? 0.0 : 100.0 * std::clamp(it->second, 0.0, 1.0));
        }
        o += '}';
    }
    o += gpu ? "],\"unmeasured\":[]}" : "],\"unmeasured\":[\"gpu\"]}";
    return o;
}

// The table and the user names are built from config_, not from the moved-from parameter, so
// config_ must stay declared before them.
ProcessesEndpoint::ProcessesEndpoint(Config config)
    : config_(std::move(config)), table_(config_.roots, config_.ticksPerSecond, config_.pageBytes),
      users_(config_.passwdPath)
{}

std::shared_ptr<const std::string> ProcessesEndpoint::reply(std::string_view query, double now)
{
    const auto q = parseProcessQuery(query);
    if (!q) return std::make_shared<const std::string>(errorResponse(400));
    // Set after the query check, so a malformed request does not put off the idle time.
    askedAt_ = now;
    // A clock that went back takes a new read rather than keeping an old one.
    const bool fresh = !table_.empty() && now >= readAt_ && now - readAt_ < config_.windowSeconds;
    if (!fresh) {
        if (table_.empty()) cpus_ = config_.cpus ? config_.cpus : onlineCpus();
        if (!table_.read()) return std::make_shared<const std::string>(errorResponse(503));
        gpu_ = gpuReader_ ? gpuReader_() : std::nullopt;
        // Moved on only after a successful read, so a failed one is not taken as fresh by the next
        // request.
        readAt_ = now;
        ++reads_;
    }
    return std::make_shared<const std::string>(
        jsonResponse(200, processesJson(table_, users_, *q, gpu_ ? &*gpu_ : nullptr, cpus_)));
}

std::optional<double> ProcessesEndpoint::idleAt() const
{
    if (table_.empty()) return std::nullopt;
    return askedAt_ + config_.idleSeconds;
}

// Does nothing before the idle time: with 10 idle seconds and a last request at 100, the data goes
// at 110.
void ProcessesEndpoint::expire(double now)
{
    const auto at = idleAt();
    if (!at || now < *at) return;
    table_.clear();
    users_.clear();
    gpu_.reset();
}

} // namespace server
