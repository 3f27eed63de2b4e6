#pragma once

#include "server/readers/DrmFdinfo.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace server {

// The processes holding a DRM device open (/dev/dri/card*, renderD*) and, on each
// read, their clients' fdinfo. A process's descriptors are looked at when it first
// shows up and again on a full rescan; in between only the DRM descriptors found are
// read. New processes are noticed from the last PID the kernel handed out
// (/proc/loadavg), so a quiet machine costs no listing of /proc at all.
class DrmClients {
public:
    explicit DrmClients(std::string procRoot);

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
    // rescan: look at every process's descriptors again (a process can open a device
    // long after it started). The clients of the devices in `asleep` (PCI slots) are
    // left unread: xe reads the GPU's clock for fdinfo, which would wake it.
    Pass read(bool rescan, const std::vector<std::string>& asleep = {});

private:
    void lookAt(int pid, bool rescanning);
    bool isKernelThread(int pid) const;
    void listProcesses(bool rescan);

    std::string proc_;
    std::string loadavgPath_;
    std::string lastPid_; // /proc/loadavg's last field as last read
    bool listed_ = false;
    enum class Seen : std::uint8_t { Readable, KernelThread, Refused };
    std::unordered_map<int, Seen> seen_; // every process seen

    struct Descriptor {
        int fd = 0;
        std::string pdev; // the device, once its fdinfo was read
    };
    std::unordered_map<int, std::vector<Descriptor>> holders_; // PID -> its DRM descriptors
    std::unordered_set<int> recheck_; // a descriptor turned out to be something else
    std::size_t readable_ = 0;        // seen processes whose descriptors could be looked at
};

} // namespace server
