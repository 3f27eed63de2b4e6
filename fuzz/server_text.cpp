// Every parser of the server's /proc and /sys text, over the same bytes.

#include "server/readers/CpuFreq.h"
#include "server/readers/CpuInfo.h"
#include "server/readers/DiskIo.h"
#include "server/readers/Gpu.h"
#include "server/readers/MemInfo.h"
#include "server/readers/Network.h"
#include "server/readers/ProcStat.h"
#include "server/readers/ProcessTable.h"
#include "server/readers/UserNames.h"
#include "server/Sample.h"
#include "server/readers/SocInfo.h"
#include "server/readers/StorageMedium.h"
#include "server/readers/Text.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace server;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    parseProcStat(text);
    parseMemInfo(text);
    parseCpuInfo(text);
    // Interfaces with names the kernel could give, never loopback; each line makes one at most.
    const NetworkInterfaces interfaces = parseNetDev(text);
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1 < interfaces.size())
        std::abort();
    for (const InterfaceBytes& i : interfaces)
        if (i.nameSize == 0 || i.nameSize > sizeof i.name || i.nameView() == "lo") std::abort();
    // Undoing escapes only ever shortens a source.
    for (const std::string& source : mountSources(text, 0, 22))
        if (source.empty() || source.size() > text.size()) std::abort();
    const std::vector<int> cpus = parseCpuList(text);
    // Ascending, each once, within the limit.
    if (!std::is_sorted(cpus.begin(), cpus.end()) || std::adjacent_find(cpus.begin(), cpus.end()) != cpus.end()
        || (!cpus.empty() && (cpus.front() < 0 || static_cast<std::uint64_t>(cpus.back()) > kMaxCpu)))
        std::abort();
    parseDiskStats(text, {"sda", "nvme0n1"});
    if (const auto stat = parsePidStat(text)) {
        // comm is a piece of the line, and the name made from it never starts elsewhere.
        if (stat->comm.data() < text.data() || stat->comm.data() + stat->comm.size() > text.data() + text.size())
            std::abort();
        if (fullName(stat->comm, text).rfind(stat->comm, 0) != 0)
            std::abort();
    }
    passwdName(text, 0);
    parseDpmLevels(text);
    stepsFromKHz(parseNumberList(text));
    lastDeviceTreeString(text);
    firstDeviceTreeString(text);
    // A JSON string literal: quoted, and nothing but printable ASCII or UTF-8 inside.
    const std::string quoted = jsonString(text);
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        std::abort();
    for (const std::string_view field : splitFields(text)) {
        parseU64(field);
        parseI64(field);
        parseDouble(field);
    }
    return 0;
}
