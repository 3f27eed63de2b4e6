/*
 * Decodes the server's process document into rows, picks the first few in a chosen order, and
 * formats their CPU and memory figures. Decoding fails as a whole only when the document or its
 * "processes" array is unusable; a bad row is dropped alone.
 */
#include "engine/ProcessList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

std::optional<ProcessList> decodeProcessList(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue processes = root.value(QLatin1String("processes"));
    if (!processes.isArray())
        return std::nullopt;
    ProcessList list;
    list.cpus = root.value(QLatin1String("cpus")).toInt();
    list.total = root.value(QLatin1String("total")).toInt();
    // A missing "unmeasured" key reads as an empty array, so the GPU counts as measured unless it
    // is listed there.
    list.gpuMeasured = !root.value(QLatin1String("unmeasured")).toArray().contains(QLatin1String("gpu"));
    const QJsonArray rows = processes.toArray();
    list.rows.reserve(rows.size());
    for (const QJsonValue& value : rows) {
        const QJsonObject p = value.toObject();
        const QJsonValue pid = p.value(QLatin1String("pid"));
        // The pid identifies a row and breaks ties, so a row without a numeric one is skipped;
        // other missing fields become zero or empty.
        if (!pid.isDouble())
            continue;
        ProcessRow row;
        row.pid = pid.toInteger();
        row.name = p.value(QLatin1String("name")).toString();
        row.user = p.value(QLatin1String("user")).toString();
        row.cpu = p.value(QLatin1String("cpu")).toDouble();
        row.rssBytes = p.value(QLatin1String("rss_bytes")).toInteger();
        // Past 2^53 a double no longer holds every tick; boot clocks stay far below.
        row.startTicks = static_cast<quint64>(p.value(QLatin1String("start_ticks")).toDouble());
        // Left unset when absent, which keeps "not told" apart from 0%.
        if (const QJsonValue gpu = p.value(QLatin1String("gpu")); gpu.isDouble())
            row.gpu = gpu.toDouble();
        list.rows.append(std::move(row));
    }
    return list;
}

QList<ProcessRow> topProcesses(const ProcessList& list, ProcessOrder order, int count)
{
    QList<ProcessRow> rows = list.rows;
    const auto busier = [order](const ProcessRow& a, const ProcessRow& b) {
        if (order == ProcessOrder::Cpu && a.cpu != b.cpu)
            return a.cpu > b.cpu;
        if (order == ProcessOrder::Memory && a.rssBytes != b.rssBytes)
            return a.rssBytes > b.rssBytes;
        // By PID: only the tie-break.
        return a.pid < b.pid;
    };
    // A negative count gives no rows and a large one gives them all; the clamp also keeps begin()
    // + n inside the list.
    const qsizetype n = std::clamp<qsizetype>(count, 0, rows.size());
    std::partial_sort(rows.begin(), rows.begin() + n, rows.end(), busier);
    rows.resize(n);
    return rows;
}

QString processCpuText(double cpu)
{
    // One decimal would turn 9.96 into "10.0%", so whole percents start at 9.95 and it reads
    // "10%".
    return cpu < 9.95 ? QString::asprintf("%.1f%%", cpu) : QString::asprintf("%.0f%%", cpu);
}

QString processMemoryText(qint64 bytes)
{
    const double b = static_cast<double>(bytes);
    // Gigabytes start at 0.95 GB: 1000 MB reads "1.0 GB", while 900 MB stays "900 MB".
    if (b >= 1024.0 * 1024 * 1024 * 0.95)
        return QString::asprintf("%.1f GB", b / (1024.0 * 1024 * 1024));
    if (b >= 1024.0 * 1024)
        return QString::asprintf("%.0f MB", b / (1024.0 * 1024));
    return QString::asprintf("%.0f KB", b / 1024.0);
}
