// The real server program with NVML's stand-in on its library path, and a desktop
// server taking its power figures from another on loopback.

#include "ChildProcess.h"
#include "HttpClient.h"
#include "SampleCheck.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

// The server loads NVML as it would NVIDIA's, by its name on the library path: the
// stand-in's figures reach /json and /metrics.
TEST(ServerProgram, NvmlFiguresReachTheSampleAndTheMetrics)
{
    TempTree tree;
    overlayRoot(tree, "nvidia-laptop");
    const server::Roots roots = rootsOf(tree);
    const std::string dir = std::filesystem::path(BRIMLO_NVML_STANDIN).parent_path().string();
    // getenv returns a pointer into the environment that the setenv below may invalidate, so the
    // value is copied first; afterwards the pointer is only tested for null, to choose between
    // restoring and unsetting.
    const char* before = std::getenv("LD_LIBRARY_PATH");
    const std::string saved = before ? before : "";
    ::setenv("LD_LIBRARY_PATH", dir.c_str(), 1);
    // The loader path has to be set before this line because the child inherits the environment it
    // is started with. Port 0 lets the kernel pick a free port, which waitForPort then reports.
    ChildProcess child(serverPath(), {"serve", "--port", "0", "-i", "1000", "--procfs", roots.proc, "--sysfs", roots.sys});
    if (before)
        ::setenv("LD_LIBRARY_PATH", saved.c_str(), 1);
    else
        ::unsetenv("LD_LIBRARY_PATH");
    const int port = child.waitForPort();
    ASSERT_GT(port, 0);

    const testclient::Reply sample = testclient::fetch(port, "GET /json HTTP/1.0\r\n\r\n", 3000);
    ASSERT_EQ(sample.status, 200);
    samplecheck::Value json;
    ASSERT_EQ(samplecheck::check(sample.body, &json), "") << sample.body;
    // gpu_shown is an index into gpus, so 1 is the second entry, the same one that items.at(1)
    // picks here and in the gpu_usage array.
    ASSERT_EQ(json["gpu_shown"].number, 1) << sample.body;
    const samplecheck::Value& gpu = json["gpus"].items.at(1);
    EXPECT_EQ(gpu["name"].text, "NVIDIA GeForce RTX 3050 Laptop GPU");
    EXPECT_EQ(gpu["vendor"].text, "nvidia");
    EXPECT_EQ(gpu["state"].text, "active");
    // Usage is a fraction of one: 37 percent reads as 0.37.
    EXPECT_EQ(gpu["usage"].number, 0.37);
    EXPECT_EQ(gpu["temp_c"].number, 61);
    EXPECT_EQ(gpu["power_w"].number, 23.456);
    EXPECT_EQ(gpu["vram_used_bytes"].number, 1073741824);
    EXPECT_EQ(json["gpu_usage"].items.at(1).number, 0.37);

    const testclient::Reply metrics = testclient::fetch(port, "GET /metrics HTTP/1.0\r\n\r\n", 3000);
    ASSERT_EQ(metrics.status, 200);
    // The label text ends in a space so that a value can be appended directly. The search below
    // puts a newline on both sides of each series, so a temperature of 61 cannot match inside 610.
    // The frequency is in hertz: 1410 MHz prints as 1.41e+09.
    const std::string labels = "{gpu=\"0000:01:00.0\",name=\"NVIDIA GeForce RTX 3050 Laptop GPU\"} ";
    for (const std::string& series :
         {"brimlo_gpu_busy_ratio" + labels + "0.37", "brimlo_gpu_temperature_celsius" + labels + "61",
          "brimlo_gpu_power_watts" + labels + "23.456", "brimlo_gpu_frequency_hertz" + labels + "1.41e+09",
          "brimlo_gpu_memory_size_bytes" + labels + "4294967296", "brimlo_gpu_asleep" + labels + "0"})
        EXPECT_NE(metrics.body.find("\n" + series + "\n"), std::string::npos) << series << "\n" << metrics.body;
    child.terminate();
    EXPECT_EQ(child.waitExit(3s), 0);
}

} // namespace

namespace {

// A desktop server that cannot read RAPL takes the power figures of the system
// service's sample (which may: its group can) from its /json on loopback.
TEST(ServerProgram, PowerFromTheServiceWhereNoCounterIsReadable)
{
    TempTree serviceTree;
    serviceTree.overlay(fixtureDir("intel-hybrid") / "root");
    const server::Roots serviceRoots = rootsOf(serviceTree);
    ChildProcess service(serverPath(), {"serve", "--port", "0", "-i", "2000", "--procfs", serviceRoots.proc, "--sysfs", serviceRoots.sys});
    const int servicePort = service.waitForPort();
    ASSERT_GT(servicePort, 0);
    // Counter power needs two readings that differ, so the later tree goes in only once the
    // service is up on the first one. Laid down earlier, both readings could see the same values
    // and no power would be measured.
    serviceTree.overlay(fixtureDir("intel-hybrid") / "later"); // the counters move on

    TempTree desktopTree;
    desktopTree.overlay(fixtureDir("intel-hybrid") / "root");
    // Both sources have to go: a discharging battery that reports its draw would make power
    // measured even without the counters.
    std::filesystem::remove_all(desktopTree.path() / "sys/class/powercap");
    std::filesystem::remove_all(desktopTree.path() / "sys/class/power_supply");
    const server::Roots desktopRoots = rootsOf(desktopTree);
    const std::vector<std::string> common = {"serve", "--port", "0", "-i", "1000", "--procfs", desktopRoots.proc,
                                             "--sysfs", desktopRoots.sys};
    // The checks here are EXPECT because gtest's ASSERT macros return without a value and so do
    // not compile in a lambda that returns one.
    auto sampleOf = [](int port) {
        const testclient::Reply r = testclient::fetch(port, "GET /json HTTP/1.0\r\n\r\n", 3000);
        samplecheck::Value v;
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(samplecheck::check(r.body, &v), "") << r.body;
        return v;
    };
    auto unmeasured = [](const samplecheck::Value& v, const std::string& name) {
        for (const auto& item : v["unmeasured"].items)
            if (item.text == name) return true;
        return false;
    };
    {
        // The control case: the same tree and arguments without --power-from leave power
        // unmeasured, so the figures seen below can only come from the service.
        ChildProcess alone(serverPath(), common);
        const int port = alone.waitForPort();
        ASSERT_GT(port, 0);
        EXPECT_TRUE(unmeasured(sampleOf(port), "power"));
    }
    std::vector<std::string> args = common;
    args.insert(args.end(), {"--power-from", "http://127.0.0.1:" + std::to_string(servicePort) + "/json"});
    ChildProcess desktop(serverPath(), args);
    const int port = desktop.waitForPort();
    ASSERT_GT(port, 0);
    const samplecheck::Value got = sampleOf(port);
    // Within its second the service answers with that same sample.
    const samplecheck::Value theirs = sampleOf(servicePort);
    EXPECT_FALSE(unmeasured(got, "power"));
    // Without this check the equalities below would also hold if both servers reported zero.
    EXPECT_GT(theirs["cpu_power"].number, 0);
    EXPECT_EQ(got["cpu_power"].number, theirs["cpu_power"].number);
    EXPECT_EQ(got["gpu_power"].number, theirs["gpu_power"].number);
    EXPECT_EQ(got["sys_power"].number, theirs["sys_power"].number);

    // With the service gone the figures are unmeasured, and the sample still comes.
    service.kill();
    // A new process has no figures from an earlier fetch that it could repeat, unlike the desktop
    // server already running.
    ChildProcess orphan(serverPath(), args);
    const int orphanPort = orphan.waitForPort();
    ASSERT_GT(orphanPort, 0);
    EXPECT_TRUE(unmeasured(sampleOf(orphanPort), "power"));
}

} // namespace
