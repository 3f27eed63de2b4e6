#pragma once

#include "server/readers/DrmFdinfo.h"
#include "server/readers/Files.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace server {

// The processes holding a DRM device open (/dev/dri/card*, renderD*) and, on each
// read, their clients' fdinfo. A process's descriptors are looked at when it first
// shows up; in between only the DRM descriptors found are read, from files kept open.
// /proc is listed again only when the number of processes changed (the link count of
// /proc itself) or, at most every tenth read, when a PID was handed out since
// (/proc/loadavg's last field: threads take PIDs too, and a process may have exited
// as another started), so neither a quiet machine nor one starting threads pays for
// listings of thousands of entries every second. A process can open a device long
// after it started: a few processes are looked at again on each read, every process
// once in `rescanReads` reads.
class DrmClients {
public:
    explicit DrmClients(std::string procRoot, double rescanReads = 3600);
    ~DrmClients();
    DrmClients(const DrmClients&) = delete;
    DrmClients& operator=(const DrmClients&) = delete;

    struct Client {
        int pid = 0;
        DrmFdinfo info;
    };
    struct Pass {
        std::vector<Client> clients; // one per (device, client id), the lowest PID holding it
        // Some process's descriptors could not be looked at (another user's, without
        // ptrace rights): the clients cover only the readable processes.
        bool partial = false;
        // No process's descriptors could be looked at: nothing is known.
        bool blind = true;
    };
    // rescan: look at every process's descriptors again now. The clients of the
    // devices in `asleep` (PCI slots) are left unread: xe reads the GPU's clock for
    // fdinfo, which would wake it.
    Pass read(bool rescan, const std::vector<std::string>& asleep = {});

private:
    // One DRM descriptor of a process, its fdinfo file kept open: procfs writes the
    // figures afresh at each read from the start.
    struct Descriptor {
        int fd = 0;
        std::string pdev; // the device, once its fdinfo was read
        int info = -1;
        Descriptor(int number) : fd(number) {}
        Descriptor(Descriptor&& other) noexcept;
        Descriptor& operator=(Descriptor&& other) noexcept;
        ~Descriptor();
    };
    enum class Seen : std::uint8_t { Readable, KernelThread, Refused };

    void lookAt(int pid, bool again);
    bool isKernelThread(int pid) const;
    void listProcesses(bool rescan);
    void rescanSome();

    std::string proc_;
    std::string loadavgPath_;
    double rescanReads_;
    double rescanCredit_ = 0;
    std::string lastPid_; // /proc/loadavg's last field as last read
    std::uint64_t links_ = 0; // /proc's link count at the last listing
    int readsSinceListing_ = 0;
    bool listed_ = false;
    struct Known {
        Seen seen = Seen::Readable;
        std::uint32_t listing = 0; // the last listing of /proc it was in
    };
    std::unordered_map<int, Known> seen_; // every process seen
    std::uint32_t listing_ = 0;
    std::vector<int> order_;             // the processes in the order they are looked at again
    std::size_t next_ = 0;
    std::size_t readable_ = 0; // seen processes whose descriptors could be looked at
    std::unordered_map<int, std::vector<Descriptor>> holders_; // PID -> its DRM descriptors
    std::unordered_set<int> recheck_; // a descriptor turned out to be something else
    std::string buffer_;
    OpenFiles loadavg_;
};

} // namespace server
