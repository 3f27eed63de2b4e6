#pragma once

#include "server/readers/Files.h"
#include "server/readers/Roots.h"

#include <cstdint>
#include <dirent.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// The fields of one /proc/<pid>/stat line the table uses.
struct PidStat {
    std::string_view comm; // up to 15 bytes; may hold spaces and parentheses
    std::uint64_t cpuTicks = 0;   // utime + stime, every thread of the process
    std::uint64_t startTicks = 0; // after boot: with the PID, names one process
    std::uint64_t rssPages = 0;
};

// The line as the kernel writes it; none when it is cut short.
std::optional<PidStat> parsePidStat(std::string_view line);

// The name to show: comm, which the kernel cuts to 15 bytes, or, when it was cut,
// the base name of argv[0] it was cut from (NUL-separated, as /proc/<pid>/cmdline).
std::string fullName(std::string_view comm, std::string_view cmdline);

// Every process, each read from its /proc/<pid>/stat once per read(): one open,
// read and close a process, no other file. A process's name (when the kernel cut it)
// and owner are looked up only when describe() asks, once per process, so a long list
// of idle processes costs its stat lines and nothing more.
//
// CPU use is per core (100 = one core busy all the time, as top and htop show it),
// over the time between two reads on the kernel's boot clock (/proc/uptime). A
// process first seen in a read that follows another had all its ticks in between
// when it started after the read before; a PID whose start time changed is a new
// process, never measured from the old one's ticks. On the first read (none before
// it) each figure is the mean since the process started, as ps shows.
class ProcessTable {
public:
    explicit ProcessTable(Roots roots, long ticksPerSecond = 0, long pageBytes = 0);
    ~ProcessTable();
    ProcessTable(const ProcessTable&) = delete;
    ProcessTable& operator=(const ProcessTable&) = delete;

    struct Process {
        int pid = 0;
        std::uint64_t startTicks = 0;
        std::uint64_t cpuTicks = 0;
        std::uint64_t rssBytes = 0;
        double cpuPercent = 0;
        std::string comm;
        // Filled by describe(), for this comm.
        bool described = false;
        std::string name;
        std::optional<std::uint32_t> uid;
    };

    // Reads every process; false (and the table as it was) when the process
    // directory cannot be listed or the clock read.
    bool read();
    // Forgets every process and the last read: the next read() is a first one again.
    void clear();

    const std::vector<Process>& processes() const { return processes_; }
    // processes()[i], with its name and owner looked up if that was not done yet.
    const Process& describe(std::size_t i);

    // Whether the figures of the last read cover the time since the read before
    // (else since each process started), and how long that was.
    bool measuredOverWindow() const { return windowSeconds_ > 0; }
    double windowSeconds() const { return windowSeconds_; }
    bool empty() const { return !haveRead_; }

private:
    bool openDirectory();

    Roots roots_;
    std::string uptimePath_;
    double ticksPerSecond_;
    std::uint64_t pageBytes_;
    DIR* dir_ = nullptr;
    OpenFiles files_;
    std::vector<Process> processes_; // by PID
    std::vector<Process> next_;      // the read under way, kept for its capacity
    bool haveRead_ = false;
    double readAt_ = 0; // seconds after boot
    double windowSeconds_ = 0;
};

} // namespace server
