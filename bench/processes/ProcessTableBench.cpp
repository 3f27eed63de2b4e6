// What one read of the process table costs on this machine, piece by piece: the
// directory alone, the stat lines, the whole read and the reply. Start idle processes
// beside it to see the cost grow (processes_vs_htop.py does).

#include "server/http/ProcessesEndpoint.h"
#include "server/readers/ProcessTable.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

void ListProcDirectory(benchmark::State& state)
{
    DIR* dir = ::opendir("/proc");
    std::size_t n = 0;
    for (auto _ : state) {
        ::rewinddir(dir);
        n = 0;
        while (const dirent* e = ::readdir(dir))
            n += e->d_name[0] >= '1' && e->d_name[0] <= '9';
    }
    ::closedir(dir);
    state.counters["processes"] = static_cast<double>(n);
}
BENCHMARK(ListProcDirectory);

// The floor of the table: one open, read and close of every stat line, no parsing.
void ReadEveryStatLine(benchmark::State& state)
{
    DIR* dir = ::opendir("/proc");
    char buf[1536];
    for (auto _ : state) {
        ::rewinddir(dir);
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
            const std::string path = std::string(e->d_name) + "/stat";
            const int fd = ::openat(::dirfd(dir), path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd < 0) continue;
            benchmark::DoNotOptimize(::read(fd, buf, sizeof buf));
            ::close(fd);
        }
    }
    ::closedir(dir);
}
BENCHMARK(ReadEveryStatLine);

void ReadTable(benchmark::State& state)
{
    server::ProcessTable table(server::Roots{});
    table.read();
    for (auto _ : state)
        benchmark::DoNotOptimize(table.read());
    state.counters["processes"] = static_cast<double>(table.processes().size());
}
BENCHMARK(ReadTable);

void ReplyTopFifteen(benchmark::State& state)
{
    server::ProcessesEndpoint::Config config;
    config.windowSeconds = 0; // every request reads the table again
    server::ProcessesEndpoint endpoint(config);
    double now = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(endpoint.reply("limit=15", now += 1.0));
}
BENCHMARK(ReplyTopFifteen);

void ReplyEveryProcess(benchmark::State& state)
{
    server::ProcessesEndpoint::Config config;
    config.windowSeconds = 0;
    server::ProcessesEndpoint endpoint(config);
    double now = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(endpoint.reply("", now += 1.0));
}
BENCHMARK(ReplyEveryProcess);

} // namespace

BENCHMARK_MAIN();
