/*
 * Parses two kernel text formats held in memory, without opening files. parseCpuInfo carries the
 * current processor number from line to line, while parseCpuList marks CPUs in a bitmap and reads
 * it back, which yields order and uniqueness without a sort.
 */
#include "server/readers/CpuInfo.h"

#include "server/readers/Text.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace server {

CpuInfo parseCpuInfo(std::string_view text)
{
    CpuInfo info;
    // A "cpu MHz" line does not name its CPU; it belongs to the last "processor" line before it.
    std::size_t processor = SIZE_MAX; // none yet
    forEachLine(text, [&](std::string_view line) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return;
        const std::string_view key = trim(line.substr(0, colon));
        const std::string_view value = trim(line.substr(colon + 1));
        if (key == "processor") {
            const auto id = parseU64(value);
            // The bound limits how far mhz can grow below. A rejected number resets to none, so
            // its MHz is not credited to the CPU before it.
            processor = id && *id <= 65535 ? static_cast<std::size_t>(*id) : SIZE_MAX;
        } else if (key == "model name" && info.modelName.empty()) {
            info.modelName = std::string(value);
        } else if (key == "flags") {
            bool aperf = false;
            for (std::string_view flag : splitFields(value))
                aperf = aperf || flag == "aperfmperf";
            info.mhzIsStatic = !aperf;
        } else if (key == "cpu MHz" && processor != SIZE_MAX) {
            const auto mhz = parseDouble(value);
            if (!mhz || *mhz < 0) return;
            // Processors 0 and 2 alone give three entries, with 0.0 in the middle.
            if (info.mhz.size() <= processor) info.mhz.resize(processor + 1, 0.0);
            info.mhz[processor] = *mhz;
        }
    });
    return info;
}

std::vector<int> parseCpuList(std::string_view text)
{
    // One bit per possible CPU: a range costs a word per 64 CPUs however often it
    // repeats, so a hostile list costs what its length does, not what it expands to.
    constexpr std::size_t kWords = (kMaxCpu + 1) / 64;
    std::vector<std::uint64_t> bits(kWords, 0);
    std::size_t count = 0;
    std::string_view rest = text;
    for (std::string_view part = nextField(rest, ", \t\n"); !part.empty(); part = nextField(rest, ", \t\n")) {
        const auto dash = part.find('-');
        const auto first = parseU64(part.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : parseU64(part.substr(dash + 1));
        // A range that ends too high is dropped whole, not cut short.
        if (!first || !last || *first > *last || *last > kMaxCpu) continue;
        // Each pass covers one word. For 60-70 the first sets bits 60 to 63 and moves c to 64; the
        // second sets bits 0 to 6 of the next word and moves c to 71.
        for (auto c = *first; c <= *last;) {
            const std::size_t word = c / 64;
            const std::uint64_t from = c % 64;
            const std::uint64_t to = std::min<std::uint64_t>(63, from + (*last - c));
            // Bit 63 is a case of its own because shifting by 64 is undefined. From 2 to 4 the
            // mask is 11111 without 11, so 11100 in binary.
            const std::uint64_t mask = (to == 63 ? ~0ull : (1ull << (to + 1)) - 1) & ~((1ull << from) - 1);
            count += static_cast<std::size_t>(std::popcount(mask & ~bits[word]));
            bits[word] |= mask;
            c += to - from + 1;
        }
    }
    std::vector<int> cpus;
    cpus.reserve(count);
    // Clearing the lowest set bit each time yields ascending numbers: bit 6 of word 1 is CPU 70.
    for (std::size_t w = 0; w < kWords; ++w)
        for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
            cpus.push_back(static_cast<int>(w * 64 + static_cast<std::size_t>(std::countr_zero(word))));
    return cpus;
}

} // namespace server
