// The GPUs and the NPU: the DRM clients' fdinfo, pci.ids, NVML through the tests'
// stand-in library, and which GPU the single GPU figures describe.

#include "TempTree.h"

#include "server/GpuMeter.h"
#include "server/readers/DrmClients.h"
#include "server/readers/DrmFdinfo.h"
#include "server/readers/PciIds.h"
#include "server/Sampler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace server;

std::string fileText(const std::filesystem::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::filesystem::path& p, const std::string& text)
{
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::trunc) << text;
}

// The three drivers' ways of counting, as the kernel documents and prints them.
TEST(DrmFdinfo, ReadsEachDriversEngines)
{
    const auto i915 = parseDrmFdinfo("pos:\t0\nflags:\t02100002\ndrm-driver:\ti915\ndrm-client-id:\t18\n"
                                     "drm-pdev:\t0000:00:02.0\ndrm-total-system0:\t4 MiB\n"
                                     "drm-engine-render:\t9288864723 ns\ndrm-engine-video:\t5 ns\n"
                                     "drm-engine-capacity-video:\t2\n");
    ASSERT_TRUE(i915);
    EXPECT_EQ(i915->driver, "i915");
    EXPECT_EQ(i915->pdev, "0000:00:02.0");
    EXPECT_EQ(i915->clientId, 18u);
    ASSERT_EQ(i915->engines.size(), 2u);
    EXPECT_EQ(i915->engines[0].name, "render");
    EXPECT_EQ(i915->engines[0].busyNs, 9288864723u);
    EXPECT_TRUE(i915->engines[0].hasBusy);
    EXPECT_EQ(i915->engines[1].capacity, 2u); // "drm-engine-capacity-" is not an engine named so

    const auto xe = parseDrmFdinfo("drm-driver:\txe\ndrm-client-id:\t4\ndrm-pdev:\t0000:03:00.0\n"
                                   "drm-total-cycles-rcs:\t7655183225\ndrm-cycles-rcs:\t28257900\n"
                                   "drm-cycles-ccs:\t9\ndrm-total-cycles-ccs:\t7655183225\n"
                                   "drm-engine-capacity-ccs:\t4\n");
    ASSERT_TRUE(xe);
    ASSERT_EQ(xe->engines.size(), 2u);
    EXPECT_EQ(xe->engines[0].cycles, 28257900u);
    EXPECT_EQ(xe->engines[0].totalCycles, 7655183225u);
    EXPECT_TRUE(xe->engines[0].hasCycles);
    EXPECT_FALSE(xe->engines[0].hasBusy);
    EXPECT_EQ(xe->engines[1].capacity, 4u);

    // Not a DRM file, or one without a client: nothing.
    for (const char* text : {"pos:\t0\nflags:\t02\nmnt_id:\t15\nino:\t3\n", "drm-driver:\ti915\n",
                             "drm-client-id:\t3\ndrm-engine-render:\t1 ns\n"})
        EXPECT_FALSE(parseDrmFdinfo(text)) << text;
}

// A client's share of an engine class between two readings: busy time over the
// wall clock, cycles over the GPU's timestamp, both over the class's engines.
TEST(DrmFdinfo, EngineShareOverTheWindow)
{
    const auto busy = [](std::uint64_t ns, std::uint32_t capacity = 1) {
        DrmEngine e;
        e.busyNs = ns;
        e.hasBusy = true;
        e.capacity = capacity;
        return e;
    };
    const auto cycles = [](std::uint64_t c, std::uint64_t total, std::uint32_t capacity = 1) {
        DrmEngine e;
        e.cycles = c;
        e.totalCycles = total;
        e.hasCycles = true;
        e.capacity = capacity;
        return e;
    };
    struct Case {
        const char* name;
        DrmEngine before, after;
        double seconds;
        std::optional<double> share;
    };
    const Case cases[] = {
        {"busy time", busy(1'000'000'000), busy(1'250'000'000), 1.0, 0.25},
        {"over two engines", busy(0, 2), busy(1'000'000'000, 2), 1.0, 0.5},
        {"a longer window", busy(0), busy(1'000'000'000), 4.0, 0.25},
        {"more than the clock allows", busy(0), busy(3'000'000'000), 1.0, 1.0},
        {"busy time stepping back", busy(5), busy(4), 1.0, std::nullopt},
        {"no time passed", busy(0), busy(5), 0.0, std::nullopt},
        {"cycles", cycles(100, 1000), cycles(148, 1096), 1.0, 0.5},
        {"cycles over four engines", cycles(0, 0, 4), cycles(96, 96, 4), 1.0, 0.25},
        {"a timestamp standing still", cycles(0, 1000), cycles(5, 1000), 1.0, std::nullopt},
        {"one reading of each kind", busy(0), cycles(1, 2), 1.0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto share = engineShare(c.before, c.after, c.seconds);
        ASSERT_EQ(share.has_value(), c.share.has_value());
        if (share) {
            EXPECT_DOUBLE_EQ(*share, *c.share);
        }
    }
}

TEST(PciIds, FindsTheDeviceUnderItsVendorOnly)
{
    const std::string ids = "# comment\n"
                            "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                            "\t46a8  Not this one\n"
                            "8086  Intel Corporation\n"
                            "\t0001  Something\n"
                            "\t\t46a8 0001  A subsystem, not a device\n"
                            "\t46A8  Alder Lake-P GT2 [Iris Xe Graphics]\n"
                            "8087  Intel Corp.\n"
                            "\te20b  Not this one either\n";
    EXPECT_EQ(pciDeviceNameIn(ids, "8086", "46a8"), "Alder Lake-P GT2 [Iris Xe Graphics]");
    EXPECT_EQ(pciDeviceNameIn(ids, "8086", "e20b"), "");
    EXPECT_EQ(pciDeviceNameIn(ids, "10de", "46a8"), "");
    const std::string file = BRIMLO_SOURCE_DIR "/tests/server/fixtures/pci.ids";
    EXPECT_EQ(pciDeviceName(file, "8086", "E20B"), "Battlemage G21 [Arc B580]");
    EXPECT_EQ(pciDeviceName(file + ".missing", "8086", "e20b"), "");
}

// The discrete GPU while it is awake, else the integrated one.
TEST(GpuMeter, ShowsTheGpuDoingTheWork)
{
    const auto gpu = [](bool integrated, bool asleep) {
        GpuFigures g;
        g.integrated = integrated;
        g.asleep = asleep;
        return g;
    };
    struct Case {
        const char* name;
        std::vector<GpuFigures> gpus;
        int shown;
    };
    const Case cases[] = {
        {"none", {}, -1},
        {"integrated and discrete awake", {gpu(true, false), gpu(false, false)}, 1},
        {"the discrete one asleep", {gpu(false, true), gpu(true, false)}, 1},
        {"two discrete, the first asleep", {gpu(false, true), gpu(false, false)}, 1},
        {"one discrete, asleep", {gpu(false, true)}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shownGpu(c.gpus), c.shown);
    }
}

class Machine {
public:
    explicit Machine(const std::string& name) : name_(name) { overlayRoot(tree, name); }
    void later() const { overlayLater(tree, name_); }
    std::filesystem::path operator/(const std::string& p) const { return tree.path() / p; }
    TempTree tree;

private:
    std::string name_;
};

// Each process's GPU use over the window, for the process table: a client held
// through two descriptors counts once, one that exited counts no more, and one that
// started within the window starts counting at the next.
TEST(GpuProcesses, ShareOfEachClientProcess)
{
    struct Case {
        const char* machine;
        std::map<int, double> use;
    };
    const Case cases[] = {
        {"intel-hybrid", {{1450, 0.25}, {2210, 0.2}}},
        {"intel-arc", {{1450, 0.25}, {2210, 0.2}, {3100, 0.65}}},
        {"amd-hybrid", {{4100, 0.11}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        Machine m(c.machine);
        Sampler sampler(rootsOf(m.tree));
        sampler.prime(0);
        m.later();
        sampler.take(1);
        std::map<int, double> got(sampler.gpuProcessUse().begin(), sampler.gpuProcessUse().end());
        ASSERT_EQ(got.size(), c.use.size());
        for (const auto& [pid, share] : c.use)
            EXPECT_NEAR(got[pid], share, 1e-9) << pid;
    }
}

// New processes are looked for when the kernel handed out a PID since the last look,
// and every process's descriptors again at a rediscovery; a process this server
// cannot look into marks the load partial, a kernel thread does not.
TEST(DrmClients, FollowsProcessesAndSaysWhatItCouldNotSee)
{
    Machine m("intel-hybrid");
    DrmClients clients((m / "proc").string());
    const auto pids = [](const DrmClients::Pass& pass) {
        std::vector<int> out;
        for (const auto& c : pass.clients)
            out.push_back(c.pid);
        std::sort(out.begin(), out.end());
        return out;
    };
    DrmClients::Pass pass = clients.read(false);
    EXPECT_EQ(pids(pass), (std::vector<int>{1450, 1450, 2210, 2300}));
    EXPECT_TRUE(pass.partial); // Xorg's descriptors
    EXPECT_FALSE(pass.blind);

    // A new process with the same last PID is not looked for...
    std::filesystem::create_directories(m / "proc/2500/fd");
    std::filesystem::create_symlink("/dev/dri/renderD128", m / "proc/2500/fd/3");
    std::filesystem::create_directories(m / "proc/2500/fdinfo");
    std::filesystem::copy_file(m / "proc/2300/fdinfo/5", m / "proc/2500/fdinfo/3");
    EXPECT_EQ(pids(clients.read(false)), (std::vector<int>{1450, 1450, 2210, 2300}));
    // ...until the kernel hands out another one.
    writeFile(m / "proc/loadavg", "0.52 0.58 0.59 2/412 2500\n");
    exitProcess(m.tree, "proc/2300");
    EXPECT_EQ(pids(clients.read(false)), (std::vector<int>{1450, 1450, 2210, 2500}));

    // A process that opens the device after it was looked at is found at the rescan.
    std::filesystem::create_symlink("/dev/dri/renderD128", m / "proc/2210/fd/50");
    std::string opened = fileText(m / "proc/1450/fdinfo/15");
    opened.replace(opened.find("client-id:\t9"), 12, "client-id:\t77");
    writeFile(m / "proc/2210/fdinfo/50", opened);
    EXPECT_EQ(clients.read(false).clients.size(), 4u);
    EXPECT_EQ(clients.read(true).clients.size(), 5u);

    // Only kernel threads refused: nothing is left unseen.
    std::filesystem::remove_all(m / "proc/980");
    EXPECT_FALSE(clients.read(true).partial);
    // No process readable at all (a sandbox hiding them): nothing is known.
    for (const char* pid : {"1450", "2210", "2500"})
        std::filesystem::remove_all(m / "proc" / pid);
    EXPECT_TRUE(clients.read(true).blind);
}

// NVML is opened only while the NVIDIA GPU is awake: asleep, not one call is made
// (it would wake the GPU) and NVML is shut down; the figures are the library's.
TEST(Nvml, AskedOnlyWhileTheGpuIsAwake)
{
    Machine m("nvidia-laptop");
    const auto log = m / "nvml-calls";
    ::setenv("BRIMLO_NVML_STANDIN_LOG", log.c_str(), 1);
    const auto status = m / "sys/bus/pci/devices/0000:01:00.0/power/runtime_status";
    writeFile(status, "suspended\n");
    {
        Sampler sampler(rootsOf(m.tree));
        sampler.prime(0);
        m.later();
        const Sample asleep = sampler.take(1);
        EXPECT_FALSE(std::filesystem::exists(log)) << fileText(log);
        ASSERT_EQ(asleep.gpus.size(), 2u);
        EXPECT_TRUE(asleep.gpus[1].asleep);
        EXPECT_FALSE(asleep.gpus[1].usage);
        EXPECT_EQ(asleep.gpuShown, 0); // the integrated GPU meanwhile

        writeFile(status, "active\n");
        const Sample awake = sampler.take(2);
        EXPECT_EQ(awake.gpuShown, 1);
        EXPECT_EQ(awake.gpus[1].name, "NVIDIA GeForce RTX 3050 Laptop GPU");
        EXPECT_EQ(awake.gpuUsage, 0.37);
        EXPECT_EQ(awake.gpuFreqMHz, 1410);
        EXPECT_EQ(awake.gpuTempAvg, 61);
        EXPECT_EQ(awake.gpuPower, 23.456);
        EXPECT_EQ(awake.gpus[1].vramTotal, 4294967296u);
        const std::string calls = fileText(log);
        EXPECT_EQ(calls.find("nvmlInit_v2\n"), 0u) << calls;
        EXPECT_EQ(calls.find("nvmlShutdown"), std::string::npos) << calls;

        writeFile(status, "suspended\n");
        std::filesystem::remove(log);
        EXPECT_TRUE(sampler.take(3).gpus[1].asleep);
        EXPECT_EQ(fileText(log), "nvmlShutdown\n"); // and nothing else
        std::filesystem::remove(log);
        sampler.take(4);
        EXPECT_FALSE(std::filesystem::exists(log));
    }
    ::unsetenv("BRIMLO_NVML_STANDIN_LOG");
}

// Holding NVML open keeps a GPU from powering down: an idle one that may (runtime
// power management on) is let go after three idle reads and left alone for ten
// seconds, reading as idle meanwhile; one that may not is held.
TEST(Nvml, LetsAnIdleGpuPowerDown)
{
    for (const char* control : {"auto", "on"}) {
        SCOPED_TRACE(control);
        Machine m("nvidia-laptop");
        const auto log = m / "nvml-calls";
        ::setenv("BRIMLO_NVML_STANDIN_LOG", log.c_str(), 1);
        ::setenv("BRIMLO_NVML_STANDIN_GPU_PERCENT", "0", 1);
        writeFile(m / "sys/bus/pci/devices/0000:01:00.0/power/control", std::string(control) + "\n");
        const bool mayRest = std::string(control) == "auto";
        {
            Sampler sampler(rootsOf(m.tree));
            sampler.prime(0);
            sampler.take(1);
            sampler.take(2); // the third idle read, counting the priming one
            EXPECT_EQ(fileText(log).find("nvmlShutdown") != std::string::npos, mayRest) << fileText(log);
            std::filesystem::remove(log);
            const Sample resting = sampler.take(5);
            EXPECT_EQ(std::filesystem::exists(log), !mayRest);
            EXPECT_EQ(resting.gpus[1].usage, 0.0);
            EXPECT_EQ(resting.gpus[1].tempC.has_value(), !mayRest);
            ::setenv("BRIMLO_NVML_STANDIN_GPU_PERCENT", "60", 1);
            EXPECT_EQ(sampler.take(12.5).gpus[1].usage, 0.6); // asked again after its rest
        }
        ::unsetenv("BRIMLO_NVML_STANDIN_GPU_PERCENT");
        ::unsetenv("BRIMLO_NVML_STANDIN_LOG");
    }
}

} // namespace
