/*
 * Gives resident library pages back to the kernel. release() reads the process's own smaps text,
 * parseMappings() turns it into one record per mapping, unchangedFileMappings() picks the ones
 * that can be read back from their file, and madvise drops their pages. The parsed records are
 * views into the text, so the text must outlive them; the spans handed out hold plain numbers and
 * do not depend on it.
 */
#include "platform/process/ResidentPages.h"

#include <cerrno>
#include <charconv>
#include <set>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

struct Mapping {
    ResidentPages::Span span;
    std::string_view perms;
    std::string_view path;
    std::size_t anonymousKb = 0;
    std::size_t lockedKb = 0;
};

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The whole text must be hex digits: "7f00" gives 0x7f00, while "7f00z" or an empty text fails.
bool parseHex(std::string_view text, std::uintptr_t& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return error == std::errc() && end == text.data() + text.size();
}

// "7f00-7f10 r--p 00000000 08:01 42   /usr/lib/libx.so": the range and the rest.
bool parseHeader(std::string_view line, Mapping& mapping)
{
    const std::vector<std::string_view> f = fields(line);
    // A mapping without a path has five fields and is still accepted. The length check on the
    // permissions lets unchangedFileMappings() index them unchecked.
    if (f.size() < 5 || f[1].size() != 4)
        return false;
    const std::size_t dash = f[0].find('-');
    if (dash == std::string_view::npos || !parseHex(f[0].substr(0, dash), mapping.span.begin)
        || !parseHex(f[0].substr(dash + 1), mapping.span.end) || mapping.span.end <= mapping.span.begin)
        return false;
    mapping.perms = f[1];
    // The path may hold spaces: everything after the inode.
    if (f.size() >= 6)
        mapping.path = line.substr(std::size_t(f[5].data() - line.data()));
    return true;
}

// Takes the first field and ignores the unit: "   132 kB" gives 132, which parseMappings() stores
// as 135168 resident bytes. Without a number it returns 0.
std::size_t kilobytes(std::string_view value)
{
    std::size_t kb = 0;
    const std::vector<std::string_view> f = fields(value);
    if (!f.empty())
        std::from_chars(f[0].data(), f[0].data() + f[0].size(), kb);
    return kb;
}

std::vector<Mapping> parseMappings(std::string_view smaps)
{
    std::vector<Mapping> out;
    while (!smaps.empty()) {
        const std::size_t newline = smaps.find('\n');
        const std::string_view line = smaps.substr(0, newline);
        smaps = newline == std::string_view::npos ? std::string_view() : smaps.substr(newline + 1);
        const std::size_t colon = line.find(':');
        const std::size_t space = line.find(' ');
        // Field lines are "Name: value"; a header's first colon sits after its first space.
        if (colon != std::string_view::npos && (space == std::string_view::npos || colon < space)) {
            // Field lines belong to the latest header, so those before the first one have no
            // mapping to go to.
            if (out.empty())
                continue;
            const std::string_view key = line.substr(0, colon);
            const std::string_view value = line.substr(colon + 1);
            if (key == "Rss")
                out.back().span.residentBytes = kilobytes(value) * 1024;
            else if (key == "Anonymous")
                out.back().anonymousKb = kilobytes(value);
            else if (key == "Locked")
                out.back().lockedKb = kilobytes(value);
            continue;
        }
        Mapping mapping;
        if (parseHeader(line, mapping))
            out.push_back(mapping);
    }
    return out;
}

std::string readAll(const char* path)
{
    std::string text;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read can return less than asked, so this goes on until end of file; an interrupted
        // read is retried, and any other error keeps the text so far.
        if (n > 0)
            text.append(buffer, std::size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fd);
    return text;
}

} // namespace

namespace ResidentPages {

std::vector<Span> unchangedFileMappings(std::string_view smaps)
{
    const std::vector<Mapping> mappings = parseMappings(smaps);
    // Paths mapped executable anywhere, gathered in a first pass because a library's read-only
    // part can come before its code. Names such as [vdso] fail the '/' test.
    std::set<std::string_view> loaded;
    for (const Mapping& m : mappings) {
        if (m.perms[2] == 'x' && m.path.starts_with('/'))
            loaded.insert(m.path);
    }
    std::vector<Span> out;
    for (const Mapping& m : mappings) {
        // MADV_DONTNEED throws away private copies of pages, so a mapping with any anonymous
        // memory, such as relocated data, would come back with the file's original bytes. Locked
        // mappings refuse the call.
        if (m.perms[0] == 'r' && m.perms[1] == '-' && m.anonymousKb == 0 && m.lockedKb == 0
            && loaded.contains(m.path))
            out.push_back(m.span);
    }
    return out;
}

// A library unloaded, and its addresses taken by new memory, between the read and the
// madvise would lose those pages; Brimlo unloads none.
Released release()
{
    Released released;
    const std::string smaps = readAll("/proc/self/smaps");
    for (const Span& span : unchangedFileMappings(smaps)) {
        if (span.residentBytes == 0)
            continue;
        if (::madvise(reinterpret_cast<void*>(span.begin), span.end - span.begin, MADV_DONTNEED) == 0) {
            // Counts what smaps reported before the call, not a fresh measurement; a mapping whose
            // madvise fails is left out.
            released.fileBytes += span.residentBytes;
            ++released.mappings;
        }
    }
    return released;
}

} // namespace ResidentPages
