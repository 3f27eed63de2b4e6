#pragma once

#include <QStringList>

#include <optional>

struct ProcessList;

namespace ProcessLines {

// The quick-stats menu's process groups: the three busiest by CPU ("firefox  23%"),
// then the three biggest by memory ("firefox  1.2 GB"), each group after a null
// QString that stands for its separator. Nothing while no list is known, or for an
// empty one.
QStringList menuLines(const std::optional<ProcessList>& list);

} // namespace ProcessLines
