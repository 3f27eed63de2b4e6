// The server under Prometheus itself: its text passes promtool, our rules and
// their tests pass, and a real Prometheus scraping two recorded machines holds
// what each server's /json says, and notices when one goes away.

#include "ChildProcess.h"
#include "HttpClient.h"
#include "SampleCheck.h"
#include "TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// The paths of both programs and of the source tree are macros that must be defined when the test
// is built.
const std::string kPrometheus = PROMETHEUS_PROGRAM;
const std::string kPromtool = PROMTOOL_PROGRAM;
const std::filesystem::path kDist = std::filesystem::path(BRIMLO_SOURCE_DIR) / "dist/prometheus";

// The server on a recorded machine, or on a tree of /proc and /sys.
class MachineServer : public ChildProcess {
public:
    // A machine's name is turned into the path of its recorded root and handed to the constructor
    // below. A string picks this one and a path the other.
    explicit MachineServer(const std::string& machine) : MachineServer(fixtureDir(machine) / "root") {}
    explicit MachineServer(const std::filesystem::path& root)
        : ChildProcess(serverPath(), {"serve", "--port", "0", "-i", "1000", "--procfs",
                                      (root / "proc").string(), "--sysfs", (root / "sys").string()}),
          port(waitForPort())
    {}
    // The base class is constructed before this member, so the child has been started by the time
    // its port is asked for. Port 0 on the command line lets the system choose, so several servers
    // can run side by side. The tests check that the number is above 0 before using it.
    const int port;
};

// Used for the servers under test and for Prometheus alike, as both listen on the loopback
// address.
testclient::Reply get(int port, const std::string& target)
{
    return testclient::fetch(port, "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

// Makes a PromQL expression fit for a URL's query: letters, digits and - _ . ~ stay, and every
// other byte becomes a percent sign with two hex digits, so `up{` turns into `up%7B`.
std::string percentEncoded(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            // Room for the percent sign, two digits and the closing NUL. The cast to unsigned char
            // keeps a byte above 127 from being widened to a negative number, which would print
            // more than two digits.
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            out += buf;
        }
    }
    return out;
}

// The series of an exposition that appear more than once: the same name with the
// same set of labels, in whatever order they are written. promtool lets such a page
// pass; Prometheus keeps one of them.
std::vector<std::string> repeatedSeries(const std::string& text)
{
    std::set<std::string> seen;
    std::vector<std::string> repeated;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line may lack its line feed and then runs to the end of the text.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.empty() || line[0] == '#') continue;
        const std::size_t brace = line.find('{');
        // The name ends at the brace or at the first space, whichever comes first. Without labels
        // there is no brace and the space decides; with labels the brace comes before any space
        // inside a label value, as in "Core 0".
        const std::size_t nameEnd = std::min(brace, line.find(' '));
        std::vector<std::string> labels; // name="value" as written, escapes kept
        if (brace == nameEnd) {
            std::string label;
            // Commas and braces split labels only outside quotes, so `x="1,2"` remains one label.
            bool quoted = false;
            for (std::size_t i = brace + 1; i < line.size(); ++i) {
                const char c = line[i];
                // A backslash and the character after it are copied together, so an escaped quote
                // does not end the value.
                if (quoted && c == '\\') {
                    label += c;
                    label += line[++i];
                    continue;
                }
                if (c == '"') quoted = !quoted;
                if (!quoted && (c == ',' || c == '}')) {
                    // A comma before the closing brace is allowed and leaves an empty label, which
                    // is not counted.
                    if (!label.empty()) labels.push_back(label);
                    label.clear();
                    if (c == '}') break;
                    continue;
                }
                label += c;
            }
        }
        // Sorting makes the order of the labels irrelevant: `t{b="2",a="1"} 5` and `t{a="1",b="2"}
        // 6` get the same key, and the second is reported although their values differ.
        std::sort(labels.begin(), labels.end());
        // A NUL byte before each label keeps the parts of the key apart. The sample's value stays
        // out of it, since two values for one series are exactly what is looked for.
        std::string key = line.substr(0, nameEnd);
        for (const std::string& l : labels)
            key += '\0' + l;
        if (!seen.insert(key).second) repeated.push_back(line);
    }
    return repeated;
}

// A laptop with a second coretemp chip, as with two packages, and a sensor whose own
// label is the name a repeated one would take.
void addCollidingSensors(const TempTree& tree)
{
    const auto hwmon = tree.path() / "sys/class/hwmon";
    // Numbering a repeated "Core 0" could give "Core 0 #2", which the other chip already has as
    // its own label. The names must still come out distinct.
    const std::pair<const char*, const char*> labels[] = {{"hwmon7", "Core 0"}, {"hwmon8", "Core 0 #2"}};
    for (const auto& [dir, label] : labels) {
        // The files follow the kernel's hwmon layout: temp2_label names the sensor that
        // temp2_input measures, in thousandths of a degree, so 55000 is 55 °C.
        std::filesystem::create_directories(hwmon / dir);
        std::ofstream(hwmon / dir / "name") << "coretemp\n";
        std::ofstream(hwmon / dir / "temp2_label") << label << "\n";
        std::ofstream(hwmon / dir / "temp2_input") << "55000\n";
    }
}

TEST(PrometheusTools, MetricsAreLintCleanOnEveryRecordedMachine)
{
    TempTree colliding;
    colliding.overlay(fixtureDir("intel-hybrid") / "root");
    addCollidingSensors(colliding);
    std::vector<std::pair<std::string, std::filesystem::path>> roots;
    // Owns the trees until the test ends, because `roots` keeps only their paths and each server
    // reads from its tree while it runs.
    std::vector<std::unique_ptr<TempTree>> trees;
    for (const RecordedMachine& m : recordedMachines()) {
        overlayRoot(*trees.emplace_back(std::make_unique<TempTree>()), m.name);
        roots.emplace_back(m.name, trees.back()->path());
    }
    roots.emplace_back("intel-hybrid with colliding sensor names", colliding.path());
    for (const auto& [name, root] : roots) {
        SCOPED_TRACE(name);
        MachineServer server(root);
        ASSERT_GT(server.port, 0);
        const testclient::Reply r = get(server.port, "/metrics");
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(testclient::header(r, "Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
        // The page goes to promtool on its standard input, where `check metrics` expects it.
        ChildProcess promtool(kPromtool, {"check", "metrics"}, r.body);
        EXPECT_EQ(promtool.waitExit(30s), 0) << promtool.stderrText();
        // promtool names each lint problem on its output; a clean text gives none.
        EXPECT_EQ(promtool.stdoutText() + promtool.stderrText(), "") << r.body;
        // Checked separately from promtool's result, and most needed for the tree with the
        // colliding sensors.
        EXPECT_EQ(repeatedSeries(r.body), std::vector<std::string>()) << r.body;
    }
}

TEST(PrometheusTools, ConfigRulesAndTheirTestsPass)
{
    const std::vector<std::vector<std::string>> checks = {
        {"check", "config", (kDist / "prometheus.yml").string()},
        {"check", "rules", (kDist / "brimlo-rules.yml").string()},
        {"test", "rules", (kDist / "brimlo-rules.test.yml").string()},
    };
    // Each check must both exit with 0 and print SUCCESS. The output is collected first, so a
    // failure shows what promtool said.
    for (const auto& args : checks) {
        ChildProcess promtool(kPromtool, args);
        const auto status = promtool.waitExit(60s);
        const std::string out = promtool.stdoutText() + promtool.stderrText();
        EXPECT_EQ(status, 0) << testing::PrintToString(args) << "\n" << out;
        EXPECT_NE(out.find("SUCCESS"), std::string::npos) << out;
    }
}

// A port nobody listens on now (Prometheus cannot be given port 0).
int freePort()
{
    // Binding to port 0 makes the system pick an unused port, and getsockname then tells which.
    // The socket is closed again so that Prometheus can bind the same number.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads the size of the buffer from this variable and writes the length of the
    // address back into it, so it cannot be a constant.
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Runs Prometheus on a temporary configuration and data directory, scraping the given machines.
// The constructor only starts it; waitReady() must succeed before queries are of use.
class PrometheusServer {
public:
    explicit PrometheusServer(const std::vector<std::pair<std::string, int>>& machines) : port(freePort())
    {
        std::ofstream config(dir_.path() / "prometheus.yml");
        // One scrape a second keeps the test short. The timeout is 900 ms because Prometheus
        // refuses one that is longer than the interval.
        config << "global:\n  scrape_interval: 1s\n  scrape_timeout: 900ms\n  evaluation_interval: 1s\n"
               << "scrape_configs:\n  - job_name: brimlo\n    static_configs:\n";
        // Each target gets an entry of its own, so that each carries its own `machine` label. The
        // queries tell the servers apart by that label.
        for (const auto& [name, p] : machines)
            config << "      - targets: ['127.0.0.1:" << p << "']\n        labels: {machine: " << name
                   << "}\n";
        // Closing writes out what is still buffered; Prometheus reads the file as soon as it
        // starts.
        config.close();
        process_ = std::make_unique<ChildProcess>(
            kPrometheus, std::vector<std::string>{
                             "--config.file=" + (dir_.path() / "prometheus.yml").string(),
                             "--storage.tsdb.path=" + (dir_.path() / "data").string(),
                             "--web.listen-address=127.0.0.1:" + std::to_string(port), "--log.level=warn"});
    }
    ~PrometheusServer()
    {
        // Asks the process to end and gives it 10 s before killing it. The directory is declared
        // before the process and so is removed after it.
        process_->terminate();
        if (!process_->waitExit(10s)) process_->kill();
    }

    // Ready to answer queries within the time, else the reason it is not.
    std::string waitReady(std::chrono::seconds timeout)
    {
        for (const auto deadline = Clock::now() + timeout; Clock::now() < deadline;) {
            // An empty string means ready, so a test can compare with "" and print the reason on
            // failure.
            if (get(port, "/-/ready").status == 200) return {};
            // A wait of 0 ms only looks whether the process has ended. A bad start is then
            // reported at once with its error text, instead of after the whole timeout.
            if (process_->waitExit(0ms)) return "Prometheus exited: " + process_->stderrText();
            std::this_thread::sleep_for(100ms);
        }
        return "Prometheus is not ready after " + std::to_string(timeout.count()) + " s";
    }

    // The values of an instant query's result vector; nullopt if the query failed.
    std::optional<std::vector<double>> query(const std::string& promql)
    {
        const testclient::Reply r = get(port, "/api/v1/query?query=" + percentEncoded(promql));
        // A failed query gives nullopt, while a good one that matches no series gives an empty
        // vector. The comparison with /json relies on this difference.
        if (r.status != 200 || r.body.find("\"status\":\"success\"") == std::string::npos)
            return std::nullopt;
        std::vector<double> values;
        for (std::size_t at = r.body.find("\"value\":["); at != std::string::npos;
             at = r.body.find("\"value\":[", at + 1)) {
            // Each sample looks like `"value":[1700000000.1,"42.5"]`. The search skips the time up
            // to the comma, then takes the number after the next quote; strtod stops at the
            // closing quote.
            const std::size_t quote = r.body.find('"', r.body.find(',', at));
            values.push_back(std::strtod(r.body.c_str() + quote + 1, nullptr));
        }
        return values;
    }

    // Polls the query until it gives exactly `expected`, or the time is up; returns the last result.
    std::vector<double> waitFor(const std::string& promql, const std::vector<double>& expected,
                                std::chrono::seconds timeout)
    {
        std::vector<double> last;
        for (const auto deadline = Clock::now() + timeout; Clock::now() < deadline;) {
            // A failed query counts as an empty result and is tried again, so `expected` should
            // not be empty. The comparison is exact, which suits `up`, whose values are 0 and 1.
            last = query(promql).value_or(std::vector<double>{});
            if (last == expected) break;
            std::this_thread::sleep_for(250ms);
        }
        return last;
    }

    const int port;

private:
    TempTree dir_;
    std::unique_ptr<ChildProcess> process_;
};

TEST(PrometheusEngine, ScrapesTwoRecordedMachinesAndSeesOneGo)
{
    const std::vector<std::string> names = {"amd-desktop", "intel-hybrid"};
    std::vector<std::unique_ptr<MachineServer>> servers;
    std::vector<std::pair<std::string, int>> targets;
    for (const std::string& name : names) {
        servers.push_back(std::make_unique<MachineServer>(name));
        ASSERT_GT(servers.back()->port, 0) << name;
        targets.emplace_back(name, servers.back()->port);
    }
    PrometheusServer prometheus(targets);
    ASSERT_EQ(prometheus.waitReady(60s), "");
    // `up` turns 1 with a successful scrape, so once both are 1 Prometheus holds samples of both
    // machines for the queries below.
    EXPECT_EQ(prometheus.waitFor("up", {1, 1}, 30s), (std::vector<double>{1, 1}));

    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        samplecheck::Value json;
        // /json is read at a different moment from the scrape. The two can be compared because the
        // test does not change the recorded trees.
        const testclient::Reply r = get(servers[i]->port, "/json");
        ASSERT_EQ(samplecheck::check(r.body, &json), "") << r.body;
        // What the server says it could not measure. Such a value must have no series in
        // Prometheus, rather than a series of zeros.
        std::set<std::string> unmeasured;
        for (const auto& item : json["unmeasured"].items)
            unmeasured.insert(item.text);
        const auto& mem = json["memory"];
        const auto& soc = json["soc"];
        auto maybe = [](bool measured, double v) {
            return measured ? std::optional<double>(v) : std::nullopt;
        };
        // Both arguments of maybe() are worked out before the call, so the fan speed is read from
        // the document only when the fans were measured.
        const bool fans = !unmeasured.count("fans");
        struct Case {
            std::string promql;             // the machine's selector goes first between the braces
            std::optional<double> expected; // none: no series at all
        };
        // The two sides differ in units, so some queries convert: bytes by 2^30 to match
        // memory_gb, hertz by 1e6 to match the frequencies in /json. A cluster without cores is
        // expected to have no series.
        const Case cases[] = {
            {"brimlo_memory_used_bytes{}", mem["ram_usage"].number},
            {"brimlo_memory_total_bytes{}", mem["ram_total"].number},
            {"brimlo_swap_used_bytes{}", mem["swap_usage"].number},
            {"brimlo_swap_total_bytes{}", mem["swap_total"].number},
            {"brimlo_memory_installed_bytes{} / 2^30", soc["memory_gb"].number},
            {"avg(brimlo_cpu_temperature_celsius{})",
             maybe(!unmeasured.count("cpu_temp"), json["temp"]["cpu_temp_avg"].number)},
            {"avg(brimlo_gpu_temperature_celsius{})",
             maybe(!unmeasured.count("gpu_temp"), json["temp"]["gpu_temp_avg"].number)},
            {"brimlo_cpu_cores{,cluster=\"performance\"}",
             maybe(soc["pcpu_cores"].number > 0, soc["pcpu_cores"].number)},
            {"brimlo_cpu_cores{,cluster=\"efficiency\"}",
             maybe(soc["ecpu_cores"].number > 0, soc["ecpu_cores"].number)},
            {"brimlo_cpu_frequency_hertz{,cluster=\"performance\"} / 1e6",
             json["pcpu_usage"].items[0].number},
            {"brimlo_cpu_frequency_hertz{,cluster=\"efficiency\"} / 1e6",
             maybe(soc["ecpu_cores"].number > 0, json["ecpu_usage"].items[0].number)},
            {"brimlo_gpu_busy_ratio{}", maybe(!unmeasured.count("gpu"), json["gpu_usage"].items[1].number)},
            {"brimlo_gpu_frequency_hertz{} / 1e6", json["gpu_usage"].items[0].number},
            {"max(brimlo_fan_speed_rpm{})", maybe(fans, fans ? json["fans"]["max_rpm"].number : 0)},
        };
        const std::string selector = "machine=\"" + names[i] + "\"";
        for (const Case& c : cases) {
            std::string promql = c.promql;
            // The selector goes right after the first brace, so `{}` becomes
            // `{machine="amd-desktop"}`, and `{,cluster="performance"}` needs its leading comma to
            // become `{machine="amd-desktop",cluster="performance"}`.
            promql.insert(promql.find('{') + 1, selector);
            const auto got = prometheus.query(promql);
            ASSERT_TRUE(got) << promql;
            if (!c.expected) {
                EXPECT_TRUE(got->empty()) << promql;
                continue;
            }
            // Exactly one series must match before its value is read. The tolerance below is half
            // of the third decimal, so 2.5 accepts 2.4995 to 2.5005, plus a relative part that
            // allows for rounding in large byte counts.
            ASSERT_EQ(got->size(), 1u) << promql;
            // /json gives three decimals.
            EXPECT_NEAR(got->front(), *c.expected, 0.0005 + 1e-12 * std::fabs(*c.expected)) << promql;
        }
    }

    // Index 1 is intel-hybrid. Its next scrape fails and sets `up` to 0, while the other machine
    // must stay at 1.
    servers[1]->kill();
    EXPECT_EQ(prometheus.waitFor("up{machine=\"intel-hybrid\"}", {0}, 30s), std::vector<double>{0});
    EXPECT_EQ(prometheus.query("up{machine=\"amd-desktop\"}"), std::vector<double>{1});
}

} // namespace
