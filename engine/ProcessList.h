#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One process as the server lists it. The PID with its start time names one process:
// PIDs are reused.
struct ProcessRow {
    qint64 pid = 0;
    QString name;
    QString user;             // empty when the process ended before it was looked up
    double cpu = 0;           // percent of one core over the server's window
    qint64 rssBytes = 0;      // resident memory
    quint64 startTicks = 0;   // clock ticks after boot (field 22 of /proc/PID/stat)
    std::optional<double> gpu; // percent of the GPU, where the machine tells it

    bool operator==(const ProcessRow&) const = default;
};

// The server's /processes document: some or all of the machine's processes.
struct ProcessList {
    int cpus = 0;
    int total = 0;             // processes on the machine, listed or not
    bool gpuMeasured = false;  // the rows carry each process's GPU share
    QList<ProcessRow> rows;

    bool operator==(const ProcessList&) const = default;
};

// Busiest first by CPU or memory; by PID, lowest first.
enum class ProcessOrder { Cpu, Memory, Pid };

// The body of GET /processes; none for anything else.
std::optional<ProcessList> decodeProcessList(const QByteArray& json);

// The first `count` rows in this order; ties by PID, so the order stays put.
QList<ProcessRow> topProcesses(const ProcessList& list, ProcessOrder order, int count);

// "23%", "0.4%": CPU in percent of one core, as top shows it.
QString processCpuText(double cpu);
// "1.2 GB", "312 MB", "640 KB" (units of 1024).
QString processMemoryText(qint64 bytes);
