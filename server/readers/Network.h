#pragma once

#include "server/readers/Files.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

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

// The interfaces in the text of /proc/net/dev, into `out` (its storage reused). Its
// counters are 64-bit (getifaddrs' link counters on Linux are 32-bit and wrap every 4 GiB).
void parseNetDev(std::string_view text, NetworkInterfaces& out);
NetworkInterfaces parseNetDev(std::string_view text);

// <proc>/net/dev through the kept-open files: the kernel regenerates it on each read
// from the start. None when it cannot be read. A file cut at the read limit loses the
// line cut through.
std::optional<NetworkInterfaces> readNetDev(OpenFiles& files, const std::string& path);

struct BytesMoved {
    std::uint64_t rx = 0;
    std::uint64_t tx = 0;
};

// What the interfaces in both readings moved between them. One that arrived since (a
// USB adapter, a VPN, a container's veth moved into this namespace) starts from its
// first reading, whatever it carried before; one that left, or whose counters went
// back (its driver was loaded again), adds nothing.
BytesMoved movedSince(const NetworkInterfaces& before, const NetworkInterfaces& now);

// Bytes moved since the first reading, each look adding what moved since the one
// before by the rules of movedSince: never stepping back while the server runs.
class NetworkTotals {
public:
    BytesMoved add(const NetworkInterfaces& now);

private:
    NetworkInterfaces last_;
    BytesMoved sum_;
};

} // namespace server
