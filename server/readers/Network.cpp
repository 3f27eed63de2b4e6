#include "server/readers/Network.h"

#include "server/readers/Text.h"

#include <algorithm>
#include <charconv>

namespace server {
namespace {

// Adds one "  name: rx_bytes rx_packets ... tx_bytes ..." line; skips loopback,
// header lines and lines cut short.
void addInterfaceLine(std::string_view line, NetworkInterfaces& out)
{
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = trim(line.substr(0, colon));
    if (name.empty() || name == "lo") return;

    // Fields 0 (received bytes) and 8 (sent bytes), each a whole decimal.
    std::uint64_t values[2] = {};
    int field = 0;
    std::string_view rest = line.substr(colon + 1);
    for (std::string_view token = nextField(rest, " \t\v\f\r"); !token.empty();
         token = nextField(rest, " \t\v\f\r"), ++field) {
        if (field != 0 && field != 8) continue;
        std::uint64_t v = 0;
        const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
        if (ec != std::errc() || ptr != token.data() + token.size()) return;
        values[field == 0 ? 0 : 1] = v;
    }
    if (field < 9) return;
    InterfaceBytes& i = out.emplace_back();
    i.nameSize = static_cast<std::uint8_t>(std::min(name.size(), sizeof i.name));
    std::copy_n(name.data(), i.nameSize, i.name);
    i.rx = values[0];
    i.tx = values[1];
}

} // namespace

// Two header lines, then one line per interface. Long names leave no space after the colon.
void parseNetDev(std::string_view text, NetworkInterfaces& out)
{
    out.clear();
    forEachLine(text, [&out](std::string_view line) { addInterfaceLine(line, out); });
}

NetworkInterfaces parseNetDev(std::string_view text)
{
    NetworkInterfaces out;
    parseNetDev(text, out);
    return out;
}

std::optional<NetworkInterfaces> readNetDev(OpenFiles& files, const std::string& path)
{
    auto text = files.read(path);
    if (!text) return std::nullopt;
    if (text->size() >= OpenFiles::kMaxBytes) text = text->substr(0, text->rfind('\n') + 1);
    NetworkInterfaces out;
    parseNetDev(*text, out);
    return out;
}

BytesMoved movedSince(const NetworkInterfaces& before, const NetworkInterfaces& now)
{
    BytesMoved moved;
    // The kernel keeps its order: an interface is most often where the walk through
    // the previous reading has got to, so that is looked at first.
    std::size_t next = 0;
    for (const InterfaceBytes& i : now) {
        const auto same = [&i](const InterfaceBytes& b) { return b.nameView() == i.nameView(); };
        auto it = before.end();
        if (next < before.size() && same(before[next]))
            it = before.begin() + static_cast<std::ptrdiff_t>(next);
        else
            it = std::find_if(before.begin(), before.end(), same);
        if (it == before.end()) continue; // arrived since
        next = static_cast<std::size_t>(it - before.begin()) + 1;
        if (i.rx >= it->rx) moved.rx += i.rx - it->rx;
        if (i.tx >= it->tx) moved.tx += i.tx - it->tx;
    }
    return moved;
}

BytesMoved NetworkTotals::add(const NetworkInterfaces& now)
{
    const BytesMoved moved = movedSince(last_, now);
    sum_.rx += moved.rx;
    sum_.tx += moved.tx;
    last_ = now;
    return sum_;
}

} // namespace server
