/*
 * Turns a process list into text rows for a menu, ranking the same list twice, by CPU and then by
 * memory.
 */
#include "panel/ProcessLines.h"

#include "engine/ProcessList.h"
#include "engine/ProcessWatch.h"

namespace ProcessLines {

QStringList menuLines(const std::optional<ProcessList>& list)
{
    QStringList lines;
    if (!list || list->rows.isEmpty())
        return lines;
    // The limit holds per group, so a process high in both rankings is listed twice.
    constexpr int count = ProcessWatch::topCount;
    lines << QString();
    for (const ProcessRow& row : topProcesses(*list, ProcessOrder::Cpu, count))
        lines << row.name + QStringLiteral("  ") + processCpuText(row.cpu);
    lines << QString();
    for (const ProcessRow& row : topProcesses(*list, ProcessOrder::Memory, count))
        lines << row.name + QStringLiteral("  ") + processMemoryText(row.rssBytes);
    return lines;
}

} // namespace ProcessLines
