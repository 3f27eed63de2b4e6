/*
 * Renders one reading as text in the Prometheus exposition format. render() appends one metric
 * family after another to a single string, with Family writing headers and sample lines. Values in
 * the reading are matched to their sources by index, so both arguments must list sensors, counters
 * and disks in the same order. CPU ticks, energy sums, disk totals and the GPU meter stay in the
 * object between calls, so what a call reports can depend on the ones before it; render() takes no
 * lock around them.
 */
#include "server/Exposition.h"

#include "server/SeriesNames.h"
#include "server/readers/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <unistd.h>

namespace server {
namespace {

// Borrows its strings, which must live until add() returns.
struct Label {
    const char* name;
    std::string_view value;
};

// One metric family: its HELP and TYPE lines go out with its first sample, so a
// family this machine has no sample for is absent altogether.
class Family {
public:
    Family(std::string& out, const char* name, const char* type, const char* help)
        : out_(out), name_(name), type_(type), help_(help)
    {}

    // Writes a line such as brimlo_cpu_cores{cluster="efficiency"} 4. Label names go out as given,
    // while values are escaped.
    void add(std::initializer_list<Label> labels, double value)
    {
        // Dropped ahead of the header, so a NaN cannot leave a header without samples.
        if (!std::isfinite(value)) return;
        if (!headed_) {
            out_ += "# HELP ";
            out_ += name_;
            out_ += ' ';
            out_ += help_;
            out_ += "\n# TYPE ";
            out_ += name_;
            out_ += ' ';
            out_ += type_;
            out_ += '\n';
            headed_ = true;
        }
        out_ += name_;
        if (labels.size() > 0) {
            // The first label is preceded by the opening brace and later ones by a comma. Without
            // labels there are no braces at all.
            char sep = '{';
            for (const Label& l : labels) {
                out_ += sep;
                out_ += l.name;
                out_ += "=\"";
                out_ += labelValue(l.value);
                out_ += '"';
                sep = ',';
            }
            out_ += '}';
        }
        out_ += ' ';
        if (value == 0) value = 0; // no "-0"
        char buf[32];
        // Gives the shortest text that reads back as the same double, whatever the locale. That
        // takes at most 24 characters, so the buffer suffices.
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
        out_.append(buf, ec == std::errc() ? end : buf);
        out_ += '\n';
    }

private:
    // Shared with the other families of the same rendering. The format wants the samples of a
    // family in one block, so finish with one family before adding to the next.
    std::string& out_;
    const char* name_;
    const char* type_;
    const char* help_;
    bool headed_ = false;
};

const char* railName(EnergyCounter::Kind kind)
{
    switch (kind) {
    case EnergyCounter::Kind::Package:
        return "package";
    case EnergyCounter::Kind::Core:
        return "core";
    case EnergyCounter::Kind::Uncore:
        return "uncore";
    case EnergyCounter::Kind::Dram:
        return "dram";
    case EnergyCounter::Kind::Psys:
        return "psys";
    }
    // Reached only by a value outside the kinds listed above.
    return "other";
}

// Names each sensor by its label, or by its input where the label is empty. The names are made
// from all inputs, read or not, so a failed reading does not rename the other sensors.
void addTemps(Family& f, const std::vector<TempInput>& inputs,
              const std::vector<std::optional<double>>& values)
{
    std::vector<WantedName> wanted;
    wanted.reserve(inputs.size());
    for (const TempInput& in : inputs)
        wanted.push_back({in.chip, !in.label.empty() ? in.label : in.input});
    const std::vector<std::string> sensors = uniqueNames(wanted);
    for (std::size_t i = 0; i < inputs.size() && i < values.size(); ++i)
        if (values[i]) f.add({{"chip", inputs[i].chip}, {"sensor", sensors[i]}}, *values[i]);
}

// Matches the name between slashes, so hwmon1 is not found in a path under hwmon10. An empty name
// belongs to no path.
bool inHwmon(const std::string& path, const std::string& hwmon)
{
    return !hwmon.empty() && path.find("/" + hwmon + "/") != std::string::npos;
}

// Goes through the gauges outside and the GPUs inside, which keeps the samples of one metric
// together. The other way round would interleave the families as soon as there are two GPUs.
void addGpus(std::string& out, const GpuMeter::Result& m, const Sampler::Sources& src, const Reading& r)
{
    const auto& gpus = m.gpus;
    struct Gauge {
        const char* name;
        const char* help;
        std::optional<double> (*value)(const GpuFigures&);
    };
    // Each function returns no value where the GPU lacks the figure, which leaves out that sample
    // alone. Clocks turn from MHz to hertz: 1500 becomes 1.5e9.
    const Gauge gauges[] = {
        {"brimlo_gpu_asleep", "1 while the GPU is runtime-suspended (and nothing else of it is read).",
         [](const GpuFigures& g) -> std::optional<double> { return g.asleep ? 1.0 : 0.0; }},
        {"brimlo_gpu_busy_ratio", "Share of time the GPU was busy, 0 to 1.",
         [](const GpuFigures& g) { return g.usage; }},
        {"brimlo_gpu_frequency_hertz", "Current GPU clock; 0 while it idles.",
         [](const GpuFigures& g) { return g.freqMHz ? std::optional(*g.freqMHz * 1e6) : std::nullopt; }},
        {"brimlo_gpu_frequency_max_hertz", "Highest clock the GPU runs at.",
         [](const GpuFigures& g) { return g.maxFreqMHz ? std::optional(*g.maxFreqMHz * 1e6) : std::nullopt; }},
        {"brimlo_gpu_power_watts", "Power the GPU draws, as its driver, NVML or RAPL's uncore domain tell.",
         [](const GpuFigures& g) { return g.powerW; }},
        {"brimlo_gpu_memory_used_bytes", "GPU memory in use.",
         [](const GpuFigures& g) { return g.vramUsed ? std::optional(double(*g.vramUsed)) : std::nullopt; }},
        {"brimlo_gpu_memory_size_bytes", "GPU memory of the card (an integrated GPU's carve-out).",
         [](const GpuFigures& g) { return g.vramTotal ? std::optional(double(*g.vramTotal)) : std::nullopt; }},
    };
    for (const Gauge& gauge : gauges) {
        Family f(out, gauge.name, "gauge", gauge.help);
        for (const GpuFigures& g : gpus)
            if (const auto v = gauge.value(g)) f.add({{"gpu", g.bus}, {"name", g.name}}, *v);
    }
    {
        // Each GPU's own sensor; the sensors of the GPU figure found elsewhere go by chip.
        Family f(out, "brimlo_gpu_temperature_celsius", "gauge",
                 "Temperature of each GPU, or of the sensors the GPU temperature is the mean of.");
        // One GPU with a temperature of its own is enough to leave out the sensors gathered below.
        bool own = false;
        for (const GpuFigures& g : gpus)
            if (g.tempC) {
                f.add({{"gpu", g.bus}, {"name", g.name}}, *g.tempC);
                own = true;
            }
        if (!own) {
            std::vector<TempInput> others;
            std::vector<std::optional<double>> values;
            // Collects the sensors that lie outside the hwmon directories of the listed GPUs. Both
            // vectors grow together, because addTemps() pairs them by index.
            for (std::size_t i = 0; i < src.gpuTemps.size() && i < r.gpuTemps.size(); ++i) {
                bool mine = false;
                for (const GpuSource& g : src.gpus)
                    mine = mine || inHwmon(src.gpuTemps[i].path, g.hwmon);
                if (mine) continue;
                others.push_back(src.gpuTemps[i]);
                values.push_back(r.gpuTemps[i]);
            }
            addTemps(f, others, values);
        }
    }
    if (m.npu)
        Family(out, "brimlo_npu_busy_ratio", "gauge", "Share of time the NPU was busy, 0 to 1.")
            .add({{"name", m.npu->name}}, m.npu->usage);
}

} // namespace

// Escapes the three characters the format reserves inside a quoted label value: a backslash, a
// double quote and a line feed, which becomes a backslash and an n. A raw line feed would end the
// sample line early.
std::string labelValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendUtf8(out, text, [](std::string& o, char c) {
        if (c == '\\')
            o += "\\\\";
        else if (c == '"')
            o += "\\\"";
        else if (c == '\n')
            o += "\\n";
        else
            o += c;
    });
    return out;
}

// Turns a raw counter that may wrap or restart into a sum that keeps growing. With a range of 1000
// and a last value of 900, a reading of 950 adds 50, while a reading of 50 adds 50 + (1000 - 900)
// = 150. With a range of 0 that same drop to 50 counts as a restart and adds 50.
std::uint64_t Exposition::energyTotal(const std::string& path, std::uint64_t value, std::uint64_t maxRange)
{
    // Sums are kept by path, so a counter keeps its own when its place in the source list changes.
    // The first reading becomes the starting sum.
    auto [it, first] = energy_.try_emplace(path, Total{value, value});
    Total& t = it->second;
    if (first) return t.sum;
    if (value >= t.last)
        t.sum += value - t.last;
    else if (maxRange >= t.last)
        t.sum += value + (maxRange - t.last); // wrapped at its range
    else
        t.sum += value; // the driver started counting again
    t.last = value;
    return t.sum;
}

std::string Exposition::render(const Reading& r, const Sampler::Sources& src)
{
    std::string out;
    out.reserve(4096);
    const SocInfo& soc = src.soc;

    Family(out, "brimlo_machine_info", "gauge", "The machine's processor and model; always 1.")
        .add({{"chip", soc.chipName}, {"model", soc.macModel}}, 1);

    // Refers into the sources and the reading, so it is good for this call only.
    struct NamedCluster {
        const char* name;
        const Cluster& cluster;
        const std::optional<double>& mhz;
    };
    const NamedCluster clusters[] = {{"efficiency", src.topology.efficiency, r.ecpuMHz},
                                     {"performance", src.topology.performance, r.pcpuMHz}};
    {
        Family f(out, "brimlo_cpu_cores", "gauge", "Physical cores in the CPU cluster.");
        for (const NamedCluster& c : clusters)
            if (c.cluster.cores > 0) f.add({{"cluster", c.name}}, c.cluster.cores);
    }
    {
        // Ticks are in the kernel's USER_HZ, which sysconf reports.
        static const double hz = static_cast<double>(std::max(1L, ::sysconf(_SC_CLK_TCK)));
        // Turns the clusters' CPU lists into a table by CPU number: efficiency CPUs 0 and 2 with
        // performance CPU 1 give efficiency, performance, efficiency. A number in neither list
        // stays null.
        std::vector<const char*> clusterOf;
        for (const NamedCluster& c : clusters)
            for (int cpu : c.cluster.cpus) {
                const auto i = static_cast<std::size_t>(cpu);
                if (clusterOf.size() <= i) clusterOf.resize(i + 1, nullptr);
                clusterOf[i] = c.name;
            }
        // Only ever grows, so a CPU that drops out and returns finds its earlier ticks.
        if (ticks_.size() < r.stat.cpus.size()) ticks_.resize(r.stat.cpus.size());
        Family f(out, "brimlo_cpu_seconds_total", "counter",
                 "Time each CPU spent busy or idle (idle includes waiting for I/O).");
        char cpuName[24];
        for (std::size_t i = 0; i < r.stat.cpus.size(); ++i) {
            // A CPU that came online since the last look joins at the next discovery.
            if (!r.stat.present[i] || i >= clusterOf.size() || !clusterOf[i]) continue;
            Ticks& t = ticks_[i];
            const CpuTicks& now = r.stat.cpus[i];
            // A Prometheus counter that falls is taken for a restart, and the kernel's I/O wait
            // time can step back. Keeping the maximum hides that: idle readings of 500, 498 and
            // 503 go out as 500, 500 and 503.
            t.busy = std::max(t.busy, now.busy);
            t.idle = std::max(t.idle, now.total - now.busy);
            const auto [end, ec] = std::to_chars(cpuName, cpuName + sizeof cpuName, i);
            // Points into a buffer the next round overwrites, which is fine because add() copies
            // the text at once. The buffer holds the 20 digits of the largest 64-bit index.
            const std::string_view cpu(cpuName, static_cast<std::size_t>(end - cpuName));
            // At 100 ticks a second, 12345 ticks give 123.45 seconds.
            f.add({{"cluster", clusterOf[i]}, {"cpu", cpu}, {"mode", "busy"}},
                  static_cast<double>(t.busy) / hz);
            f.add({{"cluster", clusterOf[i]}, {"cpu", cpu}, {"mode", "idle"}},
                  static_cast<double>(t.idle) / hz);
        }
    }
    {
        Family f(out, "brimlo_cpu_frequency_hertz", "gauge", "Mean current clock of the cluster's CPUs.");
        for (const NamedCluster& c : clusters)
            if (c.mhz) f.add({{"cluster", c.name}}, *c.mhz * 1e6);
    }
    {
        Family f(out, "brimlo_cpu_frequency_max_hertz", "gauge", "Highest clock the cluster's CPUs run at.");
        // Takes the last step for the highest, so stepsMHz must be sorted upwards.
        for (const NamedCluster& c : clusters)
            if (!c.cluster.cpus.empty() && !c.cluster.stepsMHz.empty())
                f.add({{"cluster", c.name}}, c.cluster.stepsMHz.back() * 1e6);
    }
    {
        Family f(out, "brimlo_cpu_temperature_celsius", "gauge",
                 "Temperature of each sensor the CPU temperature is the mean of.");
        addTemps(f, src.cpuTemps, r.cpuTemps);
    }

    // Measured once and passed on, so all GPU metrics of one rendering show the same figures.
    addGpus(out, gpuMeter_.measure(gpuLook(src, r), r.time), src, r);
    // A total of 0 leaves out all four gauges. A machine without swap still gets both swap gauges,
    // at 0.
    if (r.mem.ramTotal > 0) {
        const std::pair<const char*, const char*> names[] = {
            {"brimlo_memory_total_bytes", "Memory the kernel manages."},
            {"brimlo_memory_used_bytes", "Memory in use: total less what is available."},
            {"brimlo_swap_total_bytes", "Swap space."},
            {"brimlo_swap_used_bytes", "Swap space in use."},
        };
        // Paired with the names above by position, so a new gauge needs an entry in both arrays
        // and a higher loop limit.
        const std::uint64_t values[] = {r.mem.ramTotal, r.mem.ramUsage, r.mem.swapTotal, r.mem.swapUsage};
        for (std::size_t i = 0; i < 4; ++i)
            Family(out, names[i].first, "gauge", names[i].second).add({}, static_cast<double>(values[i]));
    }
    // Counts in units of 2^30 bytes: 16 gives 17179869184.
    if (soc.memoryGb > 0)
        Family(out, "brimlo_memory_installed_bytes", "gauge", "Memory installed in the machine.")
            .add({}, static_cast<double>(soc.memoryGb) * 1073741824.0);

    {
        Family f(out, "brimlo_energy_joules_total", "counter",
                 "Energy used by each rail the machine counts (RAPL, hwmon energy inputs).");
        // A RAPL zone is a directory of one rail, named with a dash ("intel-rapl:0"),
        // which hwmon's naming rules keep out of chip names: only hwmon rails can collide.
        for (std::size_t i = 0; i < src.energy.size() && i < r.energy.size(); ++i) {
            const EnergyCounter& c = src.energy[i];
            // A counter that could not be read gets no sample and keeps its sum, and the next good
            // reading adds what was used in between.
            if (!r.energy[i]) continue;
            // Sums stay whole microjoules and are divided only on output, so rounding does not
            // build up: 2500000 gives 2.5 joules.
            const double uj = static_cast<double>(energyTotal(c.path, *r.energy[i], c.maxRange));
            f.add({{"domain", c.zone}, {"rail", railName(c.kind)}}, uj / 1e6);
        }
        // Two inputs of a chip may share a label, and two samples with equal labels would be the
        // same series, so the names are made unique first.
        std::vector<WantedName> wanted;
        wanted.reserve(src.hwmonEnergy.size());
        for (const HwmonEnergy& c : src.hwmonEnergy)
            wanted.push_back({c.chip, c.label});
        const std::vector<std::string> rails = uniqueNames(wanted);
        for (std::size_t i = 0; i < src.hwmonEnergy.size() && i < r.hwmonEnergy.size(); ++i) {
            const HwmonEnergy& c = src.hwmonEnergy[i];
            if (!r.hwmonEnergy[i]) continue;
            // No range is given for these inputs, so a drop is treated as a restart from zero.
            const double uj = static_cast<double>(energyTotal(c.path, *r.hwmonEnergy[i], 0));
            f.add({{"domain", c.chip}, {"rail", rails[i]}}, uj / 1e6);
        }
    }
    // Without a measured draw the metric is absent, where a 0 would read as a real figure.
    if (r.battery && batteryDrawMeasured(*r.battery))
        Family(out, "brimlo_battery_power_watts", "gauge",
               "Power drawn from the battery while the machine runs on it.")
            .add({}, batteryDrawWatts(*r.battery));
    // The level can be missing by itself; the two flags go out either way.
    if (r.charge) {
        if (r.charge->level)
            Family(out, "brimlo_battery_level_percent", "gauge", "Charge of the system's battery, 0 to 100.")
                .add({}, *r.charge->level);
        Family(out, "brimlo_battery_charging", "gauge", "Whether the battery is charging, 1 or 0.")
            .add({}, r.charge->charging ? 1 : 0);
        Family(out, "brimlo_on_battery", "gauge", "Whether the machine runs on its battery, 1 or 0.")
            .add({}, r.charge->onBattery ? 1 : 0);
    }
    // Only decides whether the counters appear; the figures are the running totals in netTotal.
    if (r.net) {
        Family(out, "brimlo_network_receive_bytes_total", "counter",
               "Bytes received by every interface but loopback since the server started.")
            .add({}, static_cast<double>(r.netTotal.rx));
        Family(out, "brimlo_network_transmit_bytes_total", "counter",
               "Bytes sent by every interface but loopback since the server started.")
            .add({}, static_cast<double>(r.netTotal.tx));
    }
    if (r.home) {
        Family(out, "brimlo_home_free_bytes", "gauge",
               "Space the user may still write on the volume holding the home folder.")
            .add({}, static_cast<double>(r.home->freeBytes));
        Family(out, "brimlo_home_size_bytes", "gauge", "Size of the volume holding the home folder.")
            .add({}, static_cast<double>(r.home->totalBytes));
    }
    {
        Family f(out, "brimlo_fan_speed_rpm", "gauge",
                 "Speed of each fan hwmon reports; 0 for a fan at rest.");
        // A fan at rest has a sample of 0, while one that could not be read has none.
        for (std::size_t i = 0; i < src.fans.size() && i < r.fans.size(); ++i)
            if (r.fans[i])
                f.add({{"fan", src.fans[i].name}, {"chip", src.fans[i].chip}},
                      static_cast<double>(*r.fans[i]));
    }
    // Must come before the loop, which asks for the totals twice, so that both passes include this
    // reading.
    disks_.add(src.disks, r.disks);
    // Bytes read and written are separate families, so each gets a pass of its own over the disks.
    for (const bool read : {true, false}) {
        Family f(out, read ? "brimlo_disk_read_bytes_total" : "brimlo_disk_written_bytes_total", "counter",
                 read ? "Bytes read from each disk." : "Bytes written to each disk.");
        for (std::size_t i = 0; i < src.disks.size() && i < r.disks.size(); ++i) {
            if (!r.disks[i]) continue;
            // The reading only decides whether the disk has a sample; the value is the total kept
            // under its name.
            const DiskBytes total = disks_.of(src.disks[i]);
            f.add({{"device", src.disks[i]}}, static_cast<double>(read ? total.read : total.written));
        }
    }
    return out;
}

} // namespace server
