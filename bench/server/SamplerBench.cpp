// What one sample costs on this machine, piece by piece.

#include "server/Exposition.h"
#include "server/http/HttpRequest.h"
#include "server/readers/Network.h"
#include "server/readers/VolumeSpace.h"
#include "server/Sampler.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

void SampleLive(benchmark::State& state)
{
    server::Sampler sampler(server::Roots{});
    double now = 0;
    sampler.prime(now);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.take(now += 1.0));
}
BENCHMARK(SampleLive);

void DiscoverAndSampleLive(benchmark::State& state)
{
    server::Sampler sampler(server::Roots{}, 0.0); // rediscovers on every sample
    double now = 0;
    sampler.prime(now);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.take(now += 1.0));
}
BENCHMARK(DiscoverAndSampleLive);

// The network's part of every sample: /proc/net/dev, kept open, read and parsed.
void ReadNetDevLive(benchmark::State& state)
{
    server::OpenFiles files;
    for (auto _ : state)
        benchmark::DoNotOptimize(server::readNetDev(files, "/proc/net/dev"));
}
BENCHMARK(ReadNetDevLive);

// The home volume's part, every fifth sample.
void HomeVolumeLive(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(server::volumeSpace("/"));
}
BENCHMARK(HomeVolumeLive);

// A recorded laptop with its hwmon sensors, RAPL counters and clock policies: the
// files this machine (a VM) has none of.
server::Roots recordedLaptop()
{
    const std::string root = BRIMLO_SOURCE_DIR "/tests/server/fixtures/intel-hybrid/root";
    return server::Roots{root + "/proc", root + "/sys"};
}

void SampleRecorded(benchmark::State& state)
{
    server::Sampler sampler(recordedLaptop());
    double now = 0;
    sampler.prime(now);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.take(now += 1.0));
}
BENCHMARK(SampleRecorded);

// The recorded laptop with 1,000 processes of a desktop, 20 of them holding the GPU
// open: descriptors as a session's processes have them (sockets, pipes, files), and
// the GPU clients' fdinfo as i915 writes it.
class ThousandProcesses {
public:
    ThousandProcesses()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "brimlo-bench-XXXXXX").string();
        root_ = ::mkdtemp(templ.data());
        namespace fs = std::filesystem;
        fs::copy(BRIMLO_SOURCE_DIR "/tests/server/fixtures/intel-hybrid/root", root_,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        for (int i = 0; i < 1000; ++i) {
            const int pid = 3000 + i;
            const fs::path dir = root_ / "proc" / std::to_string(pid);
            fs::create_directories(dir / "fd");
            fs::create_directories(dir / "fdinfo");
            std::ofstream(dir / "cmdline") << "/usr/bin/app" << i << '\0';
            const char* targets[] = {"/dev/null", "socket:[4000]", "socket:[4001]", "pipe:[5000]",
                                     "/home/user/.cache/file", "anon_inode:[eventfd]", "/dev/pts/0",
                                     "socket:[4002]"};
            int fd = 0;
            for (const char* t : targets)
                fs::create_symlink(t, dir / "fd" / std::to_string(fd++));
            if (i % 50 == 0) {
                fs::create_symlink("/dev/dri/renderD128", dir / "fd" / std::to_string(fd));
                std::ofstream(dir / "fdinfo" / std::to_string(fd))
                    << "pos:\t0\nflags:\t02100002\nmnt_id:\t26\nino:\t" << 600 + i
                    << "\ndrm-driver:\ti915\ndrm-client-id:\t" << 100 + i
                    << "\ndrm-pdev:\t0000:00:02.0\ndrm-total-system0:\t12 MiB\ndrm-resident-system0:\t12 MiB\n"
                       "drm-engine-render:\t"
                    << 1000000000 + i << " ns\ndrm-engine-copy:\t0 ns\ndrm-engine-video:\t0 ns\n"
                                         "drm-engine-capacity-video:\t2\ndrm-engine-video-enhance:\t0 ns\n";
            }
        }
        setLastPid(3999);
    }
    ~ThousandProcesses() { std::filesystem::remove_all(root_); }
    void setLastPid(int pid) const
    {
        std::ofstream(root_ / "proc/loadavg", std::ios::trunc) << "0.52 0.58 0.59 2/1000 " << pid << "\n";
    }
    void spawn(int pid) const
    {
        std::filesystem::create_directories(root_ / "proc" / std::to_string(pid) / "fd");
        setLastPid(pid);
    }
    server::Roots roots() const { return server::Roots{(root_ / "proc").string(), (root_ / "sys").string()}; }

private:
    std::filesystem::path root_;
};

// No process started since the last sample: the GPU clients' fdinfo alone is read.
void SampleThousandProcesses(benchmark::State& state)
{
    const ThousandProcesses tree;
    server::Sampler sampler(tree.roots(), state.range(0));
    double now = 0;
    sampler.prime(now);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.take(now += 1.0));
}
BENCHMARK(SampleThousandProcesses)->Arg(30)->Arg(1000000);

// A PID handed out before every sample (threads started, processes come and gone):
// /proc is listed every tenth sample.
void SampleThousandProcessesForking(benchmark::State& state)
{
    const ThousandProcesses tree;
    server::Sampler sampler(tree.roots());
    double now = 0;
    int pid = 4000;
    sampler.prime(now);
    for (auto _ : state) {
        tree.setLastPid(++pid);
        benchmark::DoNotOptimize(sampler.take(now += 1.0));
    }
}
BENCHMARK(SampleThousandProcessesForking);

// A lasting process started before every sample: /proc is listed each time.
void SampleThousandProcessesSpawning(benchmark::State& state)
{
    const ThousandProcesses tree;
    server::Sampler sampler(tree.roots());
    double now = 0;
    int pid = 5000;
    sampler.prime(now);
    for (auto _ : state) {
        tree.spawn(++pid);
        benchmark::DoNotOptimize(sampler.take(now += 1.0));
    }
}
BENCHMARK(SampleThousandProcessesSpawning);

// Every process's descriptors looked at again, as at each rediscovery.
void SampleThousandProcessesRescanning(benchmark::State& state)
{
    const ThousandProcesses tree;
    server::Sampler sampler(tree.roots(), 0.0);
    double now = 0;
    sampler.prime(now);
    for (auto _ : state)
        benchmark::DoNotOptimize(sampler.take(now += 1.0));
}
BENCHMARK(SampleThousandProcessesRescanning);

void RenderMetricsRecorded(benchmark::State& state)
{
    server::Sampler sampler(recordedLaptop());
    server::Exposition exposition;
    sampler.prime(0);
    const server::Reading r = sampler.read(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(exposition.render(r, sampler.sources()));
}
BENCHMARK(RenderMetricsRecorded);

void EncodeSample(benchmark::State& state)
{
    server::Sampler sampler(server::Roots{});
    sampler.prime(0);
    const server::Sample s = sampler.take(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(server::jsonResponse(200, server::toJson(s)));
}
BENCHMARK(EncodeSample);

} // namespace

BENCHMARK_MAIN();
