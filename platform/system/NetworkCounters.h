#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <string_view>
#include <vector>

// One interface's cumulative byte counters.
struct InterfaceBytes {
    // The kernel's names are at most 15 bytes (IFNAMSIZ less its zero); longer ones are cut.
    char name[15] = {};
    std::uint8_t nameSize = 0;
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;

    std::string_view nameView() const { return {name, nameSize}; }
    bool operator==(const InterfaceBytes&) const = default;
};

// Every interface except loopback, in the kernel's order.
using NetworkInterfaces = std::vector<InterfaceBytes>;

// The interfaces in the text of /proc/net/dev. Its counters are 64-bit
// (getifaddrs' link counters on Linux are 32-bit and wrap every 4 GiB).
NetworkInterfaces parseProcNetDev(const QByteArray& text);

// Reads <procRoot>/net/dev again and again: keeps it open and reads it from the
// start each time (the kernel regenerates it), which saves the path walk through
// /proc on every sample. Opens again after a failed read.
class NetworkCounterFile {
public:
    // The longest file read; the rest is left out.
    static constexpr qsizetype kMaxBytes = 16 << 20;

    explicit NetworkCounterFile(const QString& procRoot);
    ~NetworkCounterFile();
    NetworkCounterFile(const NetworkCounterFile&) = delete;
    NetworkCounterFile& operator=(const NetworkCounterFile&) = delete;

    // Into `out`, reusing its storage; false (and `out` empty) if the file cannot be read.
    bool read(NetworkInterfaces& out);

private:
    QByteArray path_;
    int fd_ = -1;
};
