#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace server {

// A name one series of a family asks for, within its group (a sensor's chip).
struct WantedName {
    std::string_view group;
    std::string_view name;
};

// Names unique within each group, one per wanted name and in its order: the first
// to want a name gets it, each later one the lowest " #n" from 2 that nobody wants
// or got. Two coretemp chips both call their first core "Core 0", and a driver may
// itself label a sensor "Core 0 #2".
std::vector<std::string> uniqueNames(const std::vector<WantedName>& wanted);

} // namespace server
