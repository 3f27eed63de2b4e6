/*
 * Lists the temperature inputs found in sysfs and picks those that stand for the CPU or the GPU.
 * Discovery reads names and labels but no temperatures, and puts hwmon inputs ahead of thermal
 * zones. The two pickers run that list through rules in order of preference and return copies of
 * the inputs the first fitting rule selects, or nothing when none fits.
 */
#include "server/readers/Thermal.h"

#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <functional>

namespace server {
namespace {

bool contains(const std::string& s, std::string_view part)
{
    return s.find(part) != std::string::npos;
}

void addHwmonChip(const std::string& dir, std::vector<TempInput>& out)
{
    // Old kernels keep the attributes one level down, under device/.
    for (const std::string& base : {dir + "/", dir + "/device/"}) {
        const auto name = readTrimmed(base + "name");
        if (!name) continue;
        bool found = false;
        for (const std::string& file : listDir(base)) {
            // 11 is the length of "temp1_input", the shortest name with something between "temp"
            // and "_input".
            if (!startsWith(file, "temp") || file.size() < 11 || file.substr(file.size() - 6) != "_input")
                continue;
            const std::string stem = file.substr(0, file.size() - 6);
            TempInput in;
            in.chip = *name;
            in.label = readTrimmed(base + stem + "_label").value_or("");
            in.input = stem;
            in.path = base + file;
            out.push_back(std::move(in));
            found = true;
        }
        // Stops at the first level that has inputs, so a chip showing them at both levels is not
        // listed twice.
        if (found) return;
    }
}

using Pred = std::function<bool(const TempInput&)>;

std::vector<TempInput> select(const std::vector<TempInput>& inputs, const Pred& pred)
{
    std::vector<TempInput> out;
    for (const TempInput& in : inputs)
        if (pred(in)) out.push_back(in);
    return out;
}

// Earlier rules win outright: inputs that only a later rule selects are never mixed in, which
// would skew a mean over the result.
std::vector<TempInput> firstNonEmpty(const std::vector<TempInput>& inputs, const std::vector<Pred>& preds)
{
    for (const Pred& pred : preds) {
        auto picked = select(inputs, pred);
        if (!picked.empty()) return picked;
    }
    return {};
}

bool isCpuChip(const TempInput& in)
{
    return !in.zone && (in.chip == "coretemp" || in.chip == "k10temp" || in.chip == "zenpower");
}

bool isGpuName(const std::string& name)
{
    return contains(name, "gpu") || name == "amdgpu" || name == "radeon" || name == "nouveau";
}

} // namespace

std::vector<TempInput> discoverTempInputs(const Roots& roots)
{
    std::vector<TempInput> out;
    const std::string hwmon = roots.sys + "/class/hwmon/";
    for (const std::string& name : listDir(hwmon))
        addHwmonChip(hwmon + name, out);
    const std::string thermal = roots.sys + "/class/thermal/";
    for (const std::string& name : listDir(thermal)) {
        if (!startsWith(name, "thermal_zone")) continue;
        const auto type = readTrimmed(thermal + name + "/type");
        if (!type || !exists(thermal + name + "/temp")) continue;
        out.push_back(TempInput{*type, "", thermal + name + "/temp", true, name});
    }
    return out;
}

std::vector<TempInput> pickCpuTemps(const std::vector<TempInput>& inputs)
{
    auto label = [](std::string_view prefix) {
        // The lambda outlives this call and keeps only a view of the prefix; that holds because
        // the callers pass string literals.
        return Pred([prefix](const TempInput& in) { return isCpuChip(in) && startsWith(in.label, prefix); });
    };
    auto socName = [](std::string_view part) {
        // The GPU test keeps a name such as "gpu-core" from counting as a CPU sensor through
        // "core". Zones and hwmon chips both qualify, so a coretemp chip whose labels fit no rule
        // above is still caught by "core".
        return Pred([part](const TempInput& in) { return !isGpuName(in.chip) && contains(in.chip, part); });
    };
    // With a k10temp chip labelled Tctl, Tccd1 and Tccd2, the first rule returns the two Tccd
    // inputs and Tctl is left out.
    return firstNonEmpty(
        inputs,
        {
            [](const TempInput& in) {
                return isCpuChip(in) && (startsWith(in.label, "Core") || startsWith(in.label, "Tccd"));
            },
            label("Package id"),
            label("Tdie"),
            label("Tctl"),
            [](const TempInput& in) { return !in.zone && in.chip == "via_cputemp"; },
            [](const TempInput& in) { return in.zone && (in.chip == "x86_pkg_temp" || in.chip == "TCPU"); },
            // SoC sensors (ARM): cpu_thermal, bigcore0_thermal, littlecore-thermal ...
            socName("cpu"),
            socName("core"),
            socName("soc"),
            [](const TempInput& in) { return in.chip == "scpi_sensors"; },
            [](const TempInput& in) { return in.chip == "acpitz"; },
        });
}

std::vector<TempInput> pickGpuTemps(const std::vector<TempInput>& inputs)
{
    return firstNonEmpty(
        inputs, {
                    [](const TempInput& in) { return !in.zone && in.chip == "amdgpu" && in.label == "edge"; },
                    [](const TempInput& in) {
                        // Reached when no amdgpu input is labelled "edge". The slash and the full
                        // name keep temp11_input from matching.
                        return !in.zone &&
                               (in.chip == "amdgpu" || in.chip == "radeon" || in.chip == "nouveau") &&
                               contains(in.path, "/temp1_input");
                    },
                    [](const TempInput& in) { return contains(in.chip, "gpu"); },
                });
}

std::optional<double> celsius(long long milli)
{
    const double c = static_cast<double>(milli) / 1000.0;
    // 47312 gives 47.312 and 150000 still passes, while 0 counts as no reading.
    if (c <= 0.0 || c > 150.0) return std::nullopt;
    return c;
}

} // namespace server
