#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Cumulative byte counters summed over every interface except loopback.
struct NetworkBytes {
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
    bool operator==(const NetworkBytes&) const = default;
};

// Sums the text of /proc/net/dev. Its counters are 64-bit (getifaddrs' link
// counters on Linux are 32-bit and wrap every 4 GiB).
NetworkBytes parseProcNetDev(const QByteArray& text);
// <procRoot>/net/dev; (0, 0) if it cannot be read.
NetworkBytes readNetworkBytes(const QString& procRoot);

// The same for repeated reads: keeps <procRoot>/net/dev open and reads it again
// from the start each time (the kernel regenerates it), which saves the path walk
// through /proc on every sample. Opens again after a failed read.
class NetworkCounterFile {
public:
    explicit NetworkCounterFile(const QString& procRoot);
    ~NetworkCounterFile();
    NetworkCounterFile(const NetworkCounterFile&) = delete;
    NetworkCounterFile& operator=(const NetworkCounterFile&) = delete;

    NetworkBytes read();

private:
    QByteArray path_;
    int fd_ = -1;
};
