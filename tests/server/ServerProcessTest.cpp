// The built `macmon` program, run as the app runs it, against this machine.

#include "ChildProcess.h"
#include "HttpClient.h"
#include "SampleCheck.h"
#include "TempTree.h"

#include "server/readers/Files.h"
#include "server/readers/MemInfo.h"
#include "server/readers/ProcStat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <sched.h>
#include <sstream>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The server program with these arguments.
class Child : public ChildProcess {
public:
    explicit Child(std::vector<std::string> args) : ChildProcess(serverPath(), std::move(args)) {}
};

// The first request is answered at once; a retry only covers a slow machine's start.
testclient::Reply firstSample(int port)
{
    const auto deadline = Clock::now() + 20s;
    testclient::Reply r;
    while (Clock::now() < deadline) {
        r = testclient::fetch(port);
        if (r.status == 200) break;
        std::this_thread::sleep_for(20ms);
    }
    return r;
}

server::MemInfo memInfoNow()
{
    return server::parseMemInfo(server::readFile("/proc/meminfo").value_or(""));
}

TEST(ServerProgram, ServesADecodableSampleOfThisMachine)
{
    Child child({"serve", "--port", "0", "-i", "100"});
    const int port = child.waitForPort();
    ASSERT_GT(port, 0);
    const server::MemInfo before = memInfoNow();
    const testclient::Reply r = firstSample(port);
    const server::MemInfo after = memInfoNow();
    ASSERT_EQ(r.status, 200);
    EXPECT_TRUE(r.closed);
    EXPECT_EQ(testclient::header(r, "Content-Length"), std::to_string(r.body.size()));

    samplecheck::Value v;
    ASSERT_EQ(samplecheck::check(r.body, &v), "") << r.body;
    const auto& mem = v["memory"];
    EXPECT_EQ(mem["ram_total"].number, static_cast<double>(after.ramTotal));
    EXPECT_EQ(mem["swap_total"].number, static_cast<double>(after.swapTotal));
    // Others use memory while we look: allow what may move within a fraction of a second.
    constexpr double slack = 256.0 * 1024 * 1024;
    const double lo = static_cast<double>(std::min(before.ramUsage, after.ramUsage)) - slack;
    const double hi = static_cast<double>(std::max(before.ramUsage, after.ramUsage)) + slack;
    EXPECT_GE(mem["ram_usage"].number, lo);
    EXPECT_LE(mem["ram_usage"].number, hi);

    const auto& soc = v["soc"];
    EXPECT_EQ(soc["ecpu_cores"].number + soc["pcpu_cores"].number >= 1, true);
    EXPECT_EQ(v["pcpu_usage"].items.size(), 2u);
    EXPECT_GE(soc["memory_gb"].number, std::floor(static_cast<double>(after.ramTotal) / (1 << 30)));
}

// Context switches of a process: each one a wake-up from a blocking call.
long wakeUps(pid_t pid)
{
    const std::string status = server::readFile("/proc/" + std::to_string(pid) + "/status").value_or("");
    long total = 0;
    for (const char* key : {"\nvoluntary_ctxt_switches:", "\nnonvoluntary_ctxt_switches:"})
        if (const auto at = status.find(key); at != std::string::npos)
            total += std::atol(status.c_str() + at + std::strlen(key));
    return total;
}

// Samples are taken on request: the very first request gets one at once, even
// with an hour between samples, and requests inside the window share it.
TEST(ServerProgram, AnswersTheFirstRequestAtOnceAndSharesTheSample)
{
    Child child({"serve", "--port", "0", "-i", "3600000"});
    const int port = child.waitForPort();
    ASSERT_GT(port, 0);
    const testclient::Reply first = testclient::fetch(port);
    ASSERT_EQ(first.status, 200) << first.body;
    EXPECT_EQ(samplecheck::check(first.body), "") << first.body;
    EXPECT_EQ(testclient::fetch(port).body, first.body);
}

// With nobody polling, the server sleeps: no timer of its own wakes it.
TEST(ServerProgram, IdleServerNeverWakes)
{
    Child child({"serve", "--port", "0", "-i", "100"});
    const int port = child.waitForPort();
    ASSERT_GT(port, 0);
    ASSERT_EQ(testclient::fetch(port).status, 200);
    std::this_thread::sleep_for(200ms); // lets it finish with the connection and go to sleep
    const long before = wakeUps(child.pid());
    std::this_thread::sleep_for(1500ms); // fifteen intervals
    EXPECT_EQ(wakeUps(child.pid()), before);
    // And it still serves afterwards.
    EXPECT_EQ(testclient::fetch(port).status, 200);
}

server::ProcStat procStatNow()
{
    return server::parseProcStat(server::readFile("/proc/stat").value_or(""));
}

// Spinners, one process pinned to each CPU this test may use; killed on destruction.
class Spinners {
public:
    Spinners()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        ::sched_getaffinity(0, sizeof allowed, &allowed);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (!CPU_ISSET(cpu, &allowed)) continue;
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::sched_setaffinity(0, sizeof one, &one);
                volatile unsigned long x = 0;
                for (;;)
                    x = x + 1;
            }
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~Spinners() { stop(); }
    Spinners(const Spinners&) = delete;
    Spinners& operator=(const Spinners&) = delete;

    std::size_t count() const { return pids_.size(); }
    // User and system ticks all of them have run (those stopped keep their last count).
    std::uint64_t ticks()
    {
        last_.resize(std::max(last_.size(), pids_.size()));
        for (std::size_t i = 0; i < pids_.size(); ++i) {
            const std::string stat = server::readFile("/proc/" + std::to_string(pids_[i]) + "/stat").value_or("");
            const auto close = stat.rfind(')');
            if (close == std::string::npos) continue;
            std::istringstream fields(stat.substr(close + 2));
            std::string field;
            std::uint64_t utime = 0, stime = 0;
            for (int n = 3; n <= 15 && fields >> field; ++n) {
                if (n == 14) utime = std::stoull(field);
                if (n == 15) stime = std::stoull(field);
            }
            last_[i] = std::max(last_[i], utime + stime);
        }
        std::uint64_t sum = 0;
        for (const std::uint64_t t : last_)
            sum += t;
        return sum;
    }
    void stop()
    {
        ticks();
        for (const pid_t pid : pids_)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_)
            ::waitpid(pid, nullptr, 0);
        pids_.clear();
    }

private:
    std::vector<pid_t> pids_;
    std::vector<std::uint64_t> last_;
};

// A sample fetched between two looks at the counters: the server read /proc/stat
// for it somewhere between them.
struct Point {
    server::ProcStat before, after;
    std::uint64_t spunBefore = 0, spunAfter = 0;
    testclient::Reply reply;
    double usage = -1;
};

Point pointNow(int port, Spinners* spinners)
{
    Point p;
    p.spunBefore = spinners ? spinners->ticks() : 0;
    p.before = procStatNow();
    p.reply = testclient::fetch(port);
    p.after = procStatNow();
    p.spunAfter = spinners ? spinners->ticks() : 0;
    samplecheck::Value v;
    if (p.reply.status == 200 && samplecheck::check(p.reply.body, &v).empty())
        p.usage = v["cpu_usage_pct"].number;
    return p;
}

// Until the machine's counters have run on by `ticksPerCpu` since `from`.
void waitTicks(const server::ProcStat& from, std::uint64_t ticksPerCpu)
{
    const std::uint64_t cpus = std::max<std::size_t>(1, std::count(from.present.begin(), from.present.end(), true));
    const auto deadline = Clock::now() + 10s;
    while (server::tickDelta(from.all, procStatNow().all).total < ticksPerCpu * cpus && Clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
}

// The server's figure covers the time between its two readings of /proc/stat, each
// made between the test's own looks before and after its request. So the figure lies
// between the machine's use over the inner stretch (from the first request's answer to
// the second request) and over the outer one, whatever else the machine runs. With
// the spinners running, it holds at least the share they took, by their own count.
TEST(ServerProgram, CpuUsageFollowsSpinningCores)
{
    Child child({"serve", "--port", "0", "-i", "100"}); // samples a 50 ms window apart
    const int port = child.waitForPort();
    ASSERT_GT(port, 0);
    Spinners spinners;
    ASSERT_GT(spinners.count(), 0u);

    constexpr std::uint64_t kStretchTicks = 40; // a CPU's ticks, about 0.4 s
    constexpr double kRounding = 0.002;         // the figure's three decimals; iowait may step back
    Point previous = pointNow(port, &spinners);
    ASSERT_EQ(previous.reply.status, 200) << previous.reply.body;
    const int stretches = 4; // two spinning, the one they stop in, one after
    for (int i = 0; i < stretches; ++i) {
        SCOPED_TRACE("stretch " + std::to_string(i));
        waitTicks(previous.after, kStretchTicks);
        const Point next = pointNow(port, i < 2 ? &spinners : nullptr);
        ASSERT_GE(next.usage, 0) << next.reply.body;
        const server::TickDelta inner = server::tickDelta(previous.after.all, next.before.all);
        const server::TickDelta outer = server::tickDelta(previous.before.all, next.after.all);
        ASSERT_GT(inner.total, 0u);
        const double lowest = double(inner.busy) / double(outer.total);
        const double highest = std::min(1.0, double(outer.busy) / double(inner.total));
        EXPECT_GE(next.usage, lowest - kRounding) << "inner " << inner.busy << "/" << inner.total;
        EXPECT_LE(next.usage, highest + kRounding) << "outer " << outer.busy << "/" << outer.total;
        if (i < 2) {
            const std::uint64_t spun = next.spunBefore - previous.spunAfter;
            EXPECT_GT(spun, 0u) << "the spinners never ran";
            // Their own count is exact where the machine's is sampled at each tick: a
            // tick's worth of slack a CPU at either end.
            const double share = double(spun) / double(outer.total);
            EXPECT_GE(next.usage, share - 2.0 * double(spinners.count()) / double(outer.total) - kRounding)
                << spun << " ticks spun";
        }
        if (i == 1) spinners.stop();
        previous = next;
    }
}

// Reachable from other machines, the server meets peers that mean harm: a flood
// of connections that send nothing or half a request, a peer that trickles its
// request, one that sends a mebibyte of header, one that never reads its reply.
// It keeps a bounded table and goes on serving everybody else.
TEST(ServerProgram, HoldsAgainstHostileClients)
{
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = std::min<rlim_t>(lim.rlim_max, 4096);
    ::setrlimit(RLIMIT_NOFILE, &lim);
    if (lim.rlim_cur < 2000)
        GTEST_SKIP() << "needs 2000 file descriptors, the hard limit is " << lim.rlim_max;

    Child child({"serve", "--port", "0", "-i", "1000"});
    const int port = child.waitForPort();
    ASSERT_GT(port, 0);
    std::vector<int> peers;
    // 700 silent connections and 700 with half a request: more than the table's 512.
    for (int i = 0; i < 1400; ++i) {
        const int fd = testclient::connectLoopback(port);
        ASSERT_GE(fd, 0) << i;
        if (i % 2) testclient::sendAll(fd, "GET /metrics HTTP/1.1\r\nHost: x\r\n");
        peers.push_back(fd);
    }
    const int trickle = testclient::connectLoopback(port);
    ASSERT_GE(trickle, 0);
    testclient::sendAll(trickle, "G");
    const int huge = testclient::connectLoopback(port);
    ASSERT_GE(huge, 0);
    testclient::sendAll(huge, "GET /json HTTP/1.1\r\nX-Fill: " + std::string(1 << 20, 'a'));
    // Asks and asks, reads nothing back.
    std::vector<int> deaf;
    for (int i = 0; i < 50; ++i) {
        deaf.push_back(testclient::connectLoopback(port));
        testclient::sendAll(deaf.back(), "GET /metrics HTTP/1.0\r\n\r\n");
    }

    for (const char* path : {"/json", "/metrics"}) {
        const testclient::Reply r =
            testclient::fetch(port, std::string("GET ") + path + " HTTP/1.0\r\nHost: x\r\n\r\n");
        EXPECT_EQ(r.status, 200) << path;
    }
    EXPECT_EQ(testclient::parseReply(testclient::readAll(huge, 10000)).status, 431);
    // The server holds at most its table of 512 connections, whatever the peers do.
    EXPECT_LE(openDescriptors(child.pid()), 512u + 16u);

    // The trickling peer keeps sending, but its request has five seconds in all.
    const auto start = Clock::now();
    bool closed = false;
    std::string answer;
    while (!closed && Clock::now() - start < 15s) {
        testclient::sendAll(trickle, "E");
        answer += testclient::readAll(trickle, 250, &closed);
    }
    EXPECT_TRUE(closed);
    // It may also have been let go to make room for the flood: then no answer at all.
    const int status = testclient::parseReply(answer).status;
    EXPECT_TRUE(status == 408 || status == 0) << answer;
    EXPECT_LT(Clock::now() - start, 10s);

    for (int fd : peers)
        ::close(fd);
    for (int fd : deaf)
        ::close(fd);
    ::close(trickle);
    ::close(huge);
    EXPECT_EQ(testclient::fetch(port).status, 200);
}

TEST(ServerProgram, StopsOnTerminationSignals)
{
    for (int sig : {SIGTERM, SIGINT}) {
        Child child({"serve", "--port", "0", "-i", "1000"});
        ASSERT_GT(child.waitForPort(), 0);
        ::kill(child.pid(), sig);
        EXPECT_EQ(child.waitExit(5s), 0) << "signal " << sig;
    }
}

// Something other than a regular file where the kernel's files belong: a FIFO nobody
// writes, a link to an endless device, a file far larger than any the kernel makes.
// The server still answers at once, and still stops when asked.
TEST(ServerProgram, SpecialFilesInTheTreeNeitherStallNorOutliveIt)
{
    using Make = void (*)(const std::filesystem::path& at);
    const auto fifo = [](const std::filesystem::path& at) {
        std::filesystem::create_directories(at.parent_path());
        std::filesystem::remove(at);
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0) << std::strerror(errno);
    };
    const auto endless = [](const std::filesystem::path& at) {
        std::filesystem::remove(at);
        std::filesystem::create_symlink("/dev/zero", at);
    };
    const auto huge = [](const std::filesystem::path& at) { std::filesystem::resize_file(at, 1ull << 32); };
    const struct {
        const char* file;
        Make make;
    } cases[] = {
        {"sys/class/hwmon/hwmon4/temp2_input", fifo},
        {"proc/stat", fifo},
        {"sys/class/hwmon/hwmon4/temp3_input", endless},
        {"sys/class/hwmon/hwmon4/name", endless},
        {"proc/meminfo", endless},
        {"proc/cpuinfo", huge},
        {"proc/net/dev", fifo},
        {"proc/net/dev", huge},
        {"sys/class/power_supply/BAT0/capacity", endless},
        {"proc/self/mountinfo", fifo}, // where the home folder's device is looked up
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TempTree tree;
        tree.overlay(fixtureDir("intel-hybrid") / "root");
        c.make(tree.path() / c.file);
        if (testing::Test::HasFatalFailure()) return;
        const server::Roots roots = rootsOf(tree);
        Child child({"serve", "--port", "0", "-i", "1000", "--procfs", roots.proc, "--sysfs", roots.sys});
        const int port = child.waitForPort();
        ASSERT_GT(port, 0);
        const testclient::Reply sample = testclient::fetch(port, "GET /json HTTP/1.0\r\n\r\n", 3000);
        ASSERT_EQ(sample.status, 200);
        EXPECT_EQ(samplecheck::check(sample.body), "") << sample.body;
        EXPECT_EQ(testclient::fetch(port, "GET /metrics HTTP/1.0\r\n\r\n", 3000).status, 200);
        child.terminate();
        EXPECT_EQ(child.waitExit(3s), 0);
    }
}

TEST(ServerProgram, TakenPortIsAnErrorNamingTheAddress)
{
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &len);
    const std::string port = std::to_string(ntohs(addr.sin_port));

    Child child({"serve", "--port", port, "-i", "1000"});
    EXPECT_EQ(child.waitExit(10s), 1);
    const std::string err = child.stderrText();
    EXPECT_NE(err.find("127.0.0.1"), std::string::npos) << err;
    EXPECT_NE(err.find(port), std::string::npos) << err;
    ::close(taken);
}

TEST(ServerProgram, CommandLineErrorsAndInformation)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string stdoutPart;
        std::string stderrPart;
    };
    const Case cases[] = {
        {{"serve", "-i", "10"}, 2, "", "brimlo-server: invalid interval '10'"},
        {{"serve", "--port"}, 2, "", "usage: brimlo-server serve"},
        {{}, 2, "", "missing command"},
        {{"--help"}, 0, "usage: brimlo-server serve", ""},
        {{"--version"}, 0, "brimlo-server ", ""},
    };
    for (const Case& c : cases) {
        Child child(c.args);
        EXPECT_EQ(child.waitExit(10s), c.status) << testing::PrintToString(c.args);
        const std::string out = child.stdoutText();
        const std::string err = child.stderrText();
        EXPECT_NE(out.find(c.stdoutPart), std::string::npos) << out;
        EXPECT_NE(err.find(c.stderrPart), std::string::npos) << err;
        // Installed as brimlo-server, it says so: never the outside tool's name.
        EXPECT_EQ((out + err).find("macmon"), std::string::npos) << out << err;
        if (c.status != 0) {
            EXPECT_NE(err.find("usage:"), std::string::npos) << err;
            // The app shows the last line: it must be the reason, not the usage.
            const std::string last = err.substr(err.rfind('\n', err.size() - 2) + 1);
            EXPECT_EQ(last.rfind("brimlo-server: ", 0), 0u) << last;
        }
    }
}

} // namespace
