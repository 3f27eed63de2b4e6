/*
 * Hands out names in one pass, tracking in a set of views which names each group has already used.
 */
#include "server/SeriesNames.h"

#include <algorithm>
#include <set>
#include <utility>

namespace server {

std::vector<std::string> uniqueNames(const std::vector<WantedName>& wanted)
{
    std::vector<std::string> names;
    names.reserve(wanted.size()); // never moves: `given` views the suffixed names in it
    std::set<std::pair<std::string_view, std::string_view>> given;
    const auto isWanted = [&wanted](std::string_view group, std::string_view name) {
        return std::any_of(wanted.begin(), wanted.end(),
                           [&](const WantedName& w) { return w.group == group && w.name == name; });
    };
    for (const WantedName& w : wanted) {
        if (given.emplace(w.group, w.name).second) {
            names.emplace_back(w.name);
            continue;
        }
        for (int n = 2;; ++n) {
            std::string candidate = std::string(w.name) + " #" + std::to_string(n);
            // Names wanted further on are skipped too, not just those given: for "Core 0", "Core
            // 0", "Core 0 #2" the second becomes "Core 0 #3" and the third keeps its own.
            if (isWanted(w.group, candidate) || given.count({w.group, candidate})) continue;
            // The view must be of the string in names, since candidate ends with this round.
            given.emplace(w.group, names.emplace_back(std::move(candidate)));
            break;
        }
    }
    return names;
}

} // namespace server
