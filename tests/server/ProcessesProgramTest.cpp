// GET /processes from the built server program, over this machine's /proc.

#include "ChildProcess.h"
#include "HttpClient.h"
#include "SampleCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <pwd.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// A child process spinning `threads` threads until it is killed.
class Spinner {
public:
    explicit Spinner(unsigned threads)
    {
        pid_ = ::fork();
        if (pid_ != 0) return;
        const auto spin = [] {
            volatile unsigned long x = 0;
            while (true)
                x = x + 1;
        };
        for (unsigned i = 1; i < threads; ++i)
            std::thread(spin).detach();
        spin();
    }
    ~Spinner()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Spinner(const Spinner&) = delete;
    Spinner& operator=(const Spinner&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

samplecheck::Value processes(int port, const std::string& query)
{
    const testclient::Reply r = testclient::fetch(port, "GET /processes?" + query + " HTTP/1.0\r\n\r\n");
    samplecheck::Value v;
    EXPECT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(testclient::header(r, "Content-Type"), "application/json");
    EXPECT_EQ(samplecheck::parse(r.body, v), "") << r.body;
    return v;
}

const samplecheck::Value* find(const samplecheck::Value& doc, pid_t pid)
{
    for (const auto& p : doc["processes"].items)
        if (p["pid"].number == pid) return &p;
    return nullptr;
}

std::string myUserName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    return pw ? pw->pw_name : std::to_string(::geteuid());
}

// A process spinning cores is at the top by the second reply measured over an
// interval. The client asks again and again: each reply says the time it covers.
TEST(ServerProgram, ASpinningChildIsAtTheTopWithinTwoIntervals)
{
    ChildProcess server(serverPath(), {"serve", "--port", "0", "-i", "200"});
    const int port = server.waitForPort();
    ASSERT_GT(port, 0);
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    Spinner spinner(threads);
    ASSERT_GT(spinner.pid(), 0);

    int intervals = 0;
    const samplecheck::Value* top = nullptr;
    samplecheck::Value doc;
    for (auto deadline = Clock::now() + 20s; Clock::now() < deadline && intervals < 2 && !top;) {
        doc = processes(port, "limit=3");
        if (doc.members.count("processes") == 0) break;
        if (doc["window"].text != "interval") continue;
        ++intervals;
        EXPECT_GE(doc["window_seconds"].number, 0.09); // half the interval, to /proc/uptime's 10 ms
        top = find(doc, spinner.pid());
    }
    ASSERT_NE(top, nullptr) << "not among the three busiest after " << intervals << " intervals";
    EXPECT_EQ(doc["scale"].text, "core");
    EXPECT_EQ(doc["cpus"].number, static_cast<double>(::sysconf(_SC_NPROCESSORS_ONLN)));
    // Percent of one core: its threads together well past one core's share of the machine.
    EXPECT_GE((*top)["cpu"].number, 40.0 * threads);
    EXPECT_LE((*top)["cpu"].number, 100.0 * threads + 10);
    // The kernel cut the test's name to 15 bytes; the command line has it whole.
    EXPECT_EQ((*top)["name"].text, "server_process_tests");
    EXPECT_EQ((*top)["user"].text, myUserName());
    EXPECT_GT((*top)["rss_bytes"].number, 0);
}

TEST(ServerProgram, ProcessesComeSortedAndLimited)
{
    ChildProcess server(serverPath(), {"serve", "--port", "0", "-i", "1000"});
    const int port = server.waitForPort();
    ASSERT_GT(port, 0);
    const samplecheck::Value all = processes(port, "sort=memory");
    const auto& list = all["processes"].items;
    ASSERT_GE(list.size(), 2u);
    EXPECT_EQ(all["total"].number, static_cast<double>(list.size()));
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_GE(list[i - 1]["rss_bytes"].number, list[i]["rss_bytes"].number) << i;
    // The server itself is one of them.
    const samplecheck::Value* self = find(all, server.pid());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ((*self)["name"].text, "macmon");

    const samplecheck::Value two = processes(port, "limit=2");
    EXPECT_EQ(two["processes"].items.size(), 2u);
    const testclient::Reply bad = testclient::fetch(port, "GET /processes?sort=name HTTP/1.0\r\n\r\n");
    EXPECT_EQ(bad.status, 400);
}

// The table holds the process directory and /proc/uptime open while someone asks;
// ten seconds after the last request the server wakes by itself and lets it go.
TEST(ServerProgram, TheProcessTableIsLetGoWhenNobodyAsks)
{
    ChildProcess server(serverPath(), {"serve", "--port", "0", "-i", "100"});
    const int port = server.waitForPort();
    ASSERT_GT(port, 0);
    ASSERT_EQ(testclient::fetch(port).status, 200);
    const std::size_t idle = openDescriptors(server.pid());
    processes(port, "limit=1");
    const auto asked = Clock::now();
    EXPECT_EQ(openDescriptors(server.pid()), idle + 2);
    ASSERT_EQ(testclient::fetch(port).status, 200); // /json is no request for the table
    while (openDescriptors(server.pid()) != idle && Clock::now() < asked + 20s)
        std::this_thread::sleep_for(50ms);
    const double after = std::chrono::duration<double>(Clock::now() - asked).count();
    EXPECT_EQ(openDescriptors(server.pid()), idle);
    EXPECT_GE(after, 9.9);
    EXPECT_LT(after, 15.0);
    EXPECT_EQ(processes(port, "limit=1")["window"].text, "since_start");
}

} // namespace
