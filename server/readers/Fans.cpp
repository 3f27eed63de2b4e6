/*
 * Finds the machine's fan inputs under /sys/class/hwmon and pairs their later readings with their
 * names. Discovery tries each hwmon directory, then its device/ directory, and makes the names
 * unique once all fans are known. fanSpeeds reads no file: it takes the figures by position, so
 * they must be in the order of the inputs.
 */
#include "server/readers/Fans.h"

#include "server/SeriesNames.h"
#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <algorithm>

namespace server {
namespace {

// "fan2" for "fan2_input"; empty for any other attribute.
std::string fanStem(const std::string& file)
{
    constexpr std::string_view suffix = "_input";
    // The size check asks for at least one character between "fan" and "_input", so "fan_input" is
    // refused; the digits are checked below.
    if (!startsWith(file, "fan") || file.size() <= 3 + suffix.size() ||
        file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    const std::string stem = file.substr(0, file.size() - suffix.size());
    if (!std::all_of(stem.begin() + 3, stem.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
    return stem;
}

void addHwmonFans(const std::string& dir, std::vector<FanInput>& out)
{
    // Drivers not yet moved to hwmon's own attributes keep them on the device, under device/.
    for (const std::string& base : {dir + "/", dir + "/device/"}) {
        const auto chip = readTrimmed(base + "name");
        if (!chip) continue;
        bool found = false;
        for (const std::string& file : listDir(base)) {
            const std::string stem = fanStem(file);
            if (stem.empty()) continue;
            found = true;
            // Such a fan is left out but has already counted as found, so device/ is not searched
            // in its place.
            if (readU64(base + stem + "_fault").value_or(0) == 1 || !readU64(base + file)) continue;
            auto label = readTrimmed(base + stem + "_label");
            if (!label || label->empty()) label = *chip + " " + stem;
            out.push_back({*chip, std::move(*label), base + file});
        }
        if (found) return;
    }
}

} // namespace

std::vector<FanInput> discoverFans(const Roots& roots)
{
    std::vector<FanInput> fans;
    const std::string hwmon = roots.sys + "/class/hwmon/";
    for (const std::string& name : listDir(hwmon))
        addHwmonFans(hwmon + name, fans);
    // Two chips of one name give the same fallback names ("nct6798 fan1").
    std::vector<WantedName> wanted;
    wanted.reserve(fans.size());
    for (const FanInput& f : fans)
        wanted.push_back({"", f.name});
    // The result is used by index: one name for each fan, in the same order.
    std::vector<std::string> names = uniqueNames(wanted);
    for (std::size_t i = 0; i < fans.size(); ++i)
        fans[i].name = std::move(names[i]);
    return fans;
}

FanSpeeds fanSpeeds(const std::vector<FanInput>& inputs, const std::vector<std::optional<std::uint64_t>>& rpm)
{
    FanSpeeds out;
    for (std::size_t i = 0; i < inputs.size() && i < rpm.size(); ++i) {
        // A fan that could not be read is left out, while one at rest stays in with 0.
        if (!rpm[i]) continue;
        out.fans.push_back({inputs[i].name, *rpm[i]});
        out.maxRpm = std::max(out.maxRpm, *rpm[i]);
    }
    return out;
}

} // namespace server
