// The process table over a recorded /proc: tests/server/process-fixtures/recorded holds the
// stat lines of one machine two seconds apart (`yes` spinning a core, a `sleep` that
// exits, a python3 that starts in between and spins for half a second, a program
// named "my (odd) name", one whose name the kernel cut, kthreadd), and a third reading
// in which the PID of `yes` belongs to a new process.

#include "SampleCheck.h"
#include "TempTree.h"

#include "server/http/ProcessesEndpoint.h"
#include "server/readers/ProcessTable.h"
#include "server/readers/UserNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <unistd.h>

using namespace server;

namespace {

// The PIDs in the recorded readings. kYes stands for two processes in turn, because the third
// reading gives its PID to a sleep; kthreadd is written as a plain 2 in the tests.
constexpr int kYes = 31628, kSleep = 31629, kOdd = 31630, kCut = 31631, kPython = 31778;
// The tick rate and page size are passed to the table rather than asked of the system, so the
// expected values hold on any machine: 150 ticks are 1.50 s, and 365 pages are 1495040 bytes.
constexpr long kTicks = 100;
constexpr long kPage = 4096;

// The table's processes by PID.
std::map<int, ProcessTable::Process> byPid(const ProcessTable& table)
{
    // The map holds copies of the processes. A lookup with operator[] adds an empty entry for a
    // PID that is not there, so a test that checks the size or an absent PID does so before its
    // first such lookup.
    std::map<int, ProcessTable::Process> out;
    for (const auto& p : table.processes())
        out[p.pid] = p;
    return out;
}

// Finds the position that describe() takes for a PID. The tests look it up again after each read,
// since processes come and go in between. A PID that is not in the table fails the test.
std::size_t indexOf(const ProcessTable& table, int pid)
{
    const auto& all = table.processes();
    const auto it = std::find_if(all.begin(), all.end(), [pid](const auto& p) { return p.pid == pid; });
    EXPECT_NE(it, all.end()) << pid;
    return static_cast<std::size_t>(it - all.begin());
}

// Starts each test on the first reading, laid out in a temporary tree of its own. The later
// readings are laid over it, so they go in order: both tests that call reuse() call advance()
// first.
class RecordedProcesses : public testing::Test {
protected:
    RecordedProcesses() { tree.overlay(fixture / "before"); }
    // The second reading: the sleep has exited, python3 has started.
    void advance() const
    {
        // The exit has to show as a missing directory under proc, so it is removed here by name;
        // the overlay then brings the new stat lines and the directory of python3.
        std::filesystem::remove_all(tree.path() / "proc" / std::to_string(kSleep));
        tree.overlay(fixture / "after");
    }
    void reuse() const { tree.overlay(fixture / "reused"); }

    const std::filesystem::path fixture =
        std::filesystem::path(BRIMLO_SOURCE_DIR) / "tests/server/process-fixtures/recorded";
    TempTree tree;
};

TEST(PidStat, Lines)
{
    // A line to be refused gives only `ok` as false. Its other fields keep their defaults and are
    // not compared, since the loop moves on when there is no result.
    struct Case {
        const char* line;
        bool ok;
        std::string_view comm = {};
        std::uint64_t cpu = 0, start = 0, rss = 0;
    };
    // CPU time is user plus system ticks, so 67 and 83 give 150. A line may end right after the
    // resident pages, with or without a line feed, but one that stops before them is refused, and
    // so is a number with a letter inside it, such as 6x7.
    const Case cases[] = {
        {"31628 (yes) R 31627 31622 3254 0 -1 4194304 125 0 0 0 67 83 0 0 20 0 1 0 1093665 2990080 365 1844",
         true, "yes", 150, 1093665, 365},
        // comm holds whatever the program was called, ") " too; nice may be negative.
        {"9 (a) b (c) S 1 1 1 0 -1 0 0 0 0 0 5 6 0 0 10 -10 1 0 77 0 12\n", true, "a) b (c", 11, 77, 12},
        {"2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 2 0 0 20 0 1 0 26 0 0 184467", true, "kthreadd", 2, 26,
         0},
        {"5 () Z 1 1 1 0 -1 0 0 0 0 0 0 0 0 0 20 0 1 0 8 0 0", true, "", 0, 8, 0},
        {"31628 (yes) R 31627 31622 3254 0 -1 4194304 125 0 0 0 67 83 0 0 20 0 1 0 1093665 2990080", false},
        {"31628 (yes) R 31627 31622 3254 0 -1 4194304 125 0 0 0 6x7 83 0 0 20 0 1 0 1093665 2990080 365",
         false},
        {"31628 yes R 1 2 3", false},
        {"", false},
    };
    for (const Case& c : cases) {
        const auto s = parsePidStat(c.line);
        // ASSERT rather than EXPECT: the lines below read through `s`, which must hold a value
        // whenever the case says so.
        ASSERT_EQ(s.has_value(), c.ok) << c.line;
        if (!s) continue;
        EXPECT_EQ(s->comm, c.comm) << c.line;
        EXPECT_EQ(s->cpuTicks, c.cpu) << c.line;
        EXPECT_EQ(s->startTicks, c.start) << c.line;
        EXPECT_EQ(s->rssPages, c.rss) << c.line;
    }
}

TEST(PidStat, NamesTheKernelCut)
{
    using namespace std::string_literals;
    // The strings own their bytes because a command line has NUL bytes between its arguments. The
    // `s` suffix keeps them; a plain literal would end at the first one.
    struct Case {
        std::string comm, cmdline, name;
    };
    // A name of 15 bytes may have been cut, so it is completed from the first argument's file name
    // if that begins with it: "gnome-system-mo" becomes "gnome-system-monitor". "python3" does not
    // begin with "worker-pool-thr", so that name stays. The literal before 30 is split because
    // "\030" would be read as a single octal escape.
    const Case cases[] = {
        {"yes", "yes\0"s, "yes"},
        {"brimlo-fixture-",
         "bin/brimlo-fixture-sleeper\0"
         "30\0"s,
         "brimlo-fixture-sleeper"},
        {"gnome-system-mo", "/usr/bin/gnome-system-monitor\0"s, "gnome-system-monitor"},
        {"systemd-journal", "/lib/systemd/systemd-journald\0"s, "systemd-journald"},
        // A name the process gave itself, or a kernel thread's.
        {"worker-pool-thr", "/usr/bin/python3\0-m\0pool\0"s, "worker-pool-thr"},
        {"kworker/u16:3-e", ""s, "kworker/u16:3-e"},
        // A title written over the arguments, in one string.
        {"long-name-proce", "/opt/long-name-process --flag\0"s, "long-name-process"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fullName(c.comm, c.cmdline), c.name) << c.comm;
}

TEST(UserNames, PasswdLines)
{
    // The broken line and the one with an empty name stand before good ones, so the test also
    // shows that the search goes on past them. UID 5 has a line but no name, which gives the same
    // result as UID 2, which has no line.
    const std::string passwd = "root:x:0:0:root:/root:/bin/bash\n"
                               "broken line\n"
                               ":x:5:5::/:/bin/sh\n"
                               "daemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
                               "last:x:1000:1000::/home/last:/bin/sh";
    EXPECT_EQ(passwdName(passwd, 0), "root");
    EXPECT_EQ(passwdName(passwd, 1), "daemon");
    EXPECT_EQ(passwdName(passwd, 1000), "last"); // no line feed after the last line
    EXPECT_EQ(passwdName(passwd, 5), std::nullopt);
    EXPECT_EQ(passwdName(passwd, 2), std::nullopt);
}

TEST(ProcessQuery, Parameters)
{
    using Sort = ProcessQuery::Sort;
    // The defaults are what an empty query must give: sorted by CPU, with a limit so large that it
    // cuts nothing.
    struct Case {
        const char* query;
        bool ok;
        Sort sort = Sort::Cpu;
        std::size_t limit = SIZE_MAX;
    };
    // A known parameter with a bad value refuses the whole query instead of falling back to its
    // default. The limit of twenty nines is above the 64-bit maximum of about 1.8e19, so it tests
    // overflow. Empty parts between or after `&` are passed over.
    const Case cases[] = {
        {"", true},
        {"limit=5", true, Sort::Cpu, 5},
        {"sort=memory&limit=2", true, Sort::Memory, 2},
        {"sort=cpu", true, Sort::Cpu},
        {"pretty=1&&limit=3&", true, Sort::Cpu, 3}, // names it does not know are left alone
        {"limit=99999999999999999999", false},
        {"limit=0", false},
        {"limit=-1", false},
        {"limit=5x", false},
        {"limit=", false},
        {"limit", false},
        {"sort=name", false},
        {"sort=", false},
    };
    for (const Case& c : cases) {
        const auto q = parseProcessQuery(c.query);
        ASSERT_EQ(q.has_value(), c.ok) << c.query;
        if (!q) continue;
        EXPECT_EQ(q->sort, c.sort) << c.query;
        EXPECT_EQ(q->limit, c.limit) << c.query;
    }
}

TEST_F(RecordedProcesses, FirstReadGivesEachProcessItsMeanSinceItStarted)
{
    ProcessTable table(rootsOf(tree), kTicks, kPage);
    ASSERT_TRUE(table.read());
    // A first read has no earlier one to compare with, so the percentages cover each process's
    // whole life.
    EXPECT_FALSE(table.measuredOverWindow());
    auto p = byPid(table);
    // The five are yes, sleep, the odd name, the cut name and kthreadd.
    ASSERT_EQ(p.size(), 5u);
    // 150 ticks in the 1.50 s since it started.
    EXPECT_NEAR(p[kYes].cpuPercent, 100.0, 1e-9);
    EXPECT_EQ(p[kYes].rssBytes, 365u * kPage);
    EXPECT_EQ(p[kSleep].cpuPercent, 0.0);
    // kthreadd has 2 ticks, which is 0.02 s, and started at tick 26, 0.26 s after boot. The uptime
    // in this reading is 10938.15 s, so the mean is tiny but not zero.
    EXPECT_NEAR(p[2].cpuPercent, 100.0 * 0.02 / (10938.15 - 0.26), 1e-9);
    EXPECT_EQ(p[kOdd].comm, "my (odd) name");
}

TEST_F(RecordedProcesses, ProcessesComeAndGoBetweenReads)
{
    ProcessTable table(rootsOf(tree), kTicks, kPage);
    ASSERT_TRUE(table.read());
    advance();
    ASSERT_TRUE(table.read());
    ASSERT_TRUE(table.measuredOverWindow());
    // The window is the difference between the two recorded uptimes, not the time that passed in
    // the test, which is why it can be known to the hundredth.
    EXPECT_NEAR(table.windowSeconds(), 2.03, 1e-9);
    auto p = byPid(table);
    // Still five processes, as one left and one came. The count alone would not show the exit, so
    // the PID of the sleep is checked too.
    EXPECT_EQ(p.count(kSleep), 0u);
    ASSERT_EQ(p.size(), 5u);
    // 204 ticks in 2.03 s.
    EXPECT_NEAR(p[kYes].cpuPercent, 100.0 * 2.04 / 2.03, 1e-9);
    // Started 1.02 s into the window: all of its 52 ticks fell in it, over the
    // window as for every other process (not over its 1.01 s of life).
    EXPECT_NEAR(p[kPython].cpuPercent, 100.0 * 0.52 / 2.03, 1e-9);
    EXPECT_EQ(p[kPython].rssBytes, 3358u * kPage);
    EXPECT_EQ(p[2].cpuPercent, 0.0);
    EXPECT_EQ(p[kOdd].cpuPercent, 0.0);
}

TEST_F(RecordedProcesses, AReusedPidIsANewProcess)
{
    ProcessTable table(rootsOf(tree), kTicks, kPage);
    ASSERT_TRUE(table.read());
    advance();
    ASSERT_TRUE(table.read());
    // Asking for the name before the PID changes hands gives the table an old name to hold. The
    // check at the end then shows that it does not pass to the new process.
    EXPECT_EQ(table.describe(indexOf(table, kYes)).name, "yes");
    reuse();
    ASSERT_TRUE(table.read());
    auto p = byPid(table);
    // A sleep started at 10941.00 s with 5 ticks: its own ticks over the 2.02 s window,
    // never its ticks less the 354 of the yes that had the PID before it.
    EXPECT_NEAR(p[kYes].cpuPercent, 100.0 * 0.05 / 2.02, 1e-9);
    // The start time tells the two processes apart: 1093665 ticks for the yes, 1094100 for the
    // sleep that took its PID.
    EXPECT_EQ(p[kYes].startTicks, 1094100u);
    EXPECT_EQ(p[kYes].comm, "sleep");
    EXPECT_EQ(table.describe(indexOf(table, kYes)).name, "sleep");
}

TEST_F(RecordedProcesses, NamesAndOwnersAreLookedUpOnlyWhenAsked)
{
    ProcessTable table(rootsOf(tree), kTicks, kPage);
    ASSERT_TRUE(table.read());
    // Checked before any describe(), which is what fills in the name and the owner.
    for (const auto& p : table.processes())
        EXPECT_FALSE(p.described) << p.pid;
    std::map<int, std::string> names;
    for (std::size_t i = 0; i < table.processes().size(); ++i) {
        const auto& p = table.describe(i);
        names[p.pid] = p.name;
        ASSERT_TRUE(p.uid.has_value()) << p.pid;
        EXPECT_EQ(*p.uid, ::geteuid()); // the recorded tree's directories are the test's
    }
    EXPECT_EQ(names[kCut], "brimlo-fixture-sleeper");
    EXPECT_EQ(names[kOdd], "my (odd) name");
    EXPECT_EQ(names[2], "kthreadd");
    // Still known on the next read, and not read again.
    std::filesystem::remove(tree.path() / "proc" / std::to_string(kCut) / "cmdline");
    ASSERT_TRUE(table.read());
    EXPECT_EQ(table.describe(indexOf(table, kCut)).name, "brimlo-fixture-sleeper");
}

TEST_F(RecordedProcesses, AMissingProcessDirectoryIsNoTable)
{
    ProcessTable table(Roots{(tree.path() / "nothing").string(), ""}, kTicks, kPage);
    EXPECT_FALSE(table.read());
    EXPECT_TRUE(table.empty());
}

// Adds a passwd file and a configuration to the recorded tree. The tests hand reply() the time as
// a number, so windows and idle times pass without any waiting.
class Endpoint : public RecordedProcesses {
protected:
    Endpoint()
    {
        // Another user's line comes first, so a lookup that took the first line instead of
        // matching the UID would give "other" and fail.
        std::ofstream(tree.path() / "passwd")
            << "other:x:" << ::geteuid() + 1 << ":100::/:/bin/sh\ntester:x:" << ::geteuid()
            << ":100::/:/bin/sh\n";
    }
    ProcessesEndpoint::Config config() const
    {
        ProcessesEndpoint::Config c;
        c.roots = rootsOf(tree);
        c.windowSeconds = 0.5;
        c.idleSeconds = 10;
        c.passwdPath = (tree.path() / "passwd").string();
        c.ticksPerSecond = kTicks;
        c.pageBytes = kPage;
        c.cpus = 4;
        return c;
    }
    // The reply's JSON document; the test fails on anything else.
    static samplecheck::Value document(const std::shared_ptr<const std::string>& reply)
    {
        samplecheck::Value v;
        const auto body = reply->find("\r\n\r\n");
        // rfind with position 0 matches only at the very start, so the result 0 means that the
        // reply begins with this status line.
        EXPECT_EQ(reply->rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << *reply;
        EXPECT_EQ(samplecheck::parse(std::string_view(*reply).substr(body + 4), v), "") << *reply;
        return v;
    }
    static std::vector<int> pids(const samplecheck::Value& doc)
    {
        std::vector<int> out;
        for (const auto& p : doc["processes"].items)
            out.push_back(static_cast<int>(p["pid"].number));
        return out;
    }
};

TEST_F(Endpoint, ServesTheTableInTheAskedOrder)
{
    ProcessesEndpoint endpoint(config());
    const auto first = document(endpoint.reply("", 100.0));
    EXPECT_EQ(first["window"].text, "since_start");
    EXPECT_EQ(first["scale"].text, "core");
    EXPECT_EQ(first["cpus"].number, 4);
    EXPECT_EQ(first["processes"].items.size(), 5u);
    advance();
    // At 101.0 the first read is 1 s old, more than the window of 0.5 s, so the table is read
    // again. The reply still gives 2.03 s, which comes from the recorded uptimes and not from the
    // times passed here.
    const auto later = document(endpoint.reply("", 101.0));
    EXPECT_EQ(later["window"].text, "interval");
    EXPECT_EQ(later["window_seconds"].number, 2.03);
    EXPECT_EQ(later["total"].number, 5);
    // CPU first, ties by resident memory.
    EXPECT_EQ(pids(later), (std::vector<int>{kYes, kPython, kOdd, kCut, 2}));
    // 204 ticks over 2.03 s are 100.4926 percent, given as 100.493 with three decimals. The value
    // may pass 100.
    const auto& yes = later["processes"].items[0];
    EXPECT_EQ(yes["name"].text, "yes");
    EXPECT_EQ(yes["user"].text, "tester");
    EXPECT_EQ(yes["cpu"].number, 100.493);
    EXPECT_EQ(yes["rss_bytes"].number, 365.0 * kPage);
    EXPECT_EQ(yes["start_ticks"].number, 1093665);
    // With no GPU reader set, the field is left out of the process and named under "unmeasured",
    // so that it cannot be taken for a zero.
    EXPECT_EQ(yes.members.count("gpu"), 0u);
    ASSERT_EQ(later["unmeasured"].items.size(), 1u);
    EXPECT_EQ(later["unmeasured"].items[0].text, "gpu");
    EXPECT_EQ(later["processes"].items[3]["name"].text, "brimlo-fixture-sleeper");

    // The limit cuts the list after sorting, while "total" still counts the whole table. yes leads
    // by CPU but falls outside the first three by memory.
    const auto memory = document(endpoint.reply("sort=memory&limit=3", 101.1));
    EXPECT_EQ(pids(memory), (std::vector<int>{kPython, kOdd, kCut}));
    EXPECT_EQ(memory["total"].number, 5);
    EXPECT_EQ(endpoint.reads(), 2u); // the second request shared the read of the first
}

TEST_F(Endpoint, RequestsWithinTheWindowShareOneRead)
{
    ProcessesEndpoint endpoint(config());
    document(endpoint.reply("limit=1", 100.0));
    // The tree changes before the repeated requests, so a read made too early would show as
    // "interval" instead of "since_start".
    advance();
    for (double t : {100.0, 100.2, 100.499})
        EXPECT_EQ(document(endpoint.reply("limit=1", t))["window"].text, "since_start") << t;
    EXPECT_EQ(endpoint.reads(), 1u);
    // The window's end counts as over: 100.499 still shares the read made at 100.0, but 100.5
    // makes a new one.
    EXPECT_EQ(document(endpoint.reply("limit=1", 100.5))["window"].text, "interval");
    // A clock that went back reads again rather than serving the old read for ever.
    document(endpoint.reply("limit=1", 90.0));
    EXPECT_EQ(endpoint.reads(), 3u);
}

TEST_F(Endpoint, IdleTableIsLetGoAndTheNextRequestStartsAgain)
{
    ProcessesEndpoint endpoint(config());
    EXPECT_EQ(endpoint.idleAt(), std::nullopt);
    document(endpoint.reply("", 100.0));
    advance();
    document(endpoint.reply("", 101.0));
    // The idle time runs from the last request: 101.0 plus 10 s. The table is kept at 110.9 and
    // let go at exactly 111.0.
    ASSERT_EQ(endpoint.idleAt(), 111.0);
    endpoint.expire(110.9);
    EXPECT_TRUE(endpoint.holding());
    endpoint.expire(111.0);
    EXPECT_FALSE(endpoint.holding());
    EXPECT_EQ(endpoint.idleAt(), std::nullopt);
    reuse();
    // The earlier reading went with the table, so this read has nothing to compare with and gives
    // means since each start again. The count of reads is not reset: 100.0, 101.0 and 130.0 make
    // three.
    const auto again = document(endpoint.reply("", 130.0));
    EXPECT_EQ(again["window"].text, "since_start");
    EXPECT_EQ(endpoint.reads(), 3u);
}

TEST_F(Endpoint, GpuSharesWhenTheReaderHasThem)
{
    ProcessesEndpoint endpoint(config());
    int asked = 0;
    // Shares come as fractions and are served as percentages, so 0.25 becomes 25, while 1.5 is
    // held at 100. A process the reader does not mention gets 0 and not a missing field, because
    // the GPU was measured.
    endpoint.setGpuReader([&asked]() -> std::optional<GpuShares> {
        ++asked;
        return GpuShares{{kPython, 0.25}, {kYes, 1.5}};
    });
    advance();
    const auto doc = document(endpoint.reply("sort=memory", 100.0));
    // This request comes 0.1 s after the first and shares its read, so the GPU reader must not be
    // asked a second time.
    document(endpoint.reply("", 100.1));
    EXPECT_EQ(asked, 1); // once per read
    EXPECT_TRUE(doc["unmeasured"].items.empty());
    std::map<int, double> gpu;
    for (const auto& p : doc["processes"].items)
        gpu[static_cast<int>(p["pid"].number)] = p["gpu"].number;
    EXPECT_EQ(gpu, (std::map<int, double>{{2, 0}, {kYes, 100}, {kOdd, 0}, {kCut, 0}, {kPython, 25}}));
}

TEST_F(Endpoint, BadQueriesAndAMissingTreeAreRefused)
{
    ProcessesEndpoint endpoint(config());
    EXPECT_EQ(endpoint.reply("limit=0", 100.0)->rfind("HTTP/1.1 400 ", 0), 0u);
    // The query is checked before the table is touched, so a refused request costs no read.
    EXPECT_EQ(endpoint.reads(), 0u);
    auto c = config();
    c.roots.proc = (tree.path() / "nothing").string();
    ProcessesEndpoint missing(c);
    EXPECT_EQ(missing.reply("", 100.0)->rfind("HTTP/1.1 503 ", 0), 0u);
}

} // namespace
