#include "platform/system/NetworkCounters.h"

#include "platform/system/KernelFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string_view>
#include <unistd.h>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Adds one "  name: rx_bytes rx_packets ... tx_bytes ..." line; skips loopback,
// header lines and lines cut short.
void addLine(const char* begin, const char* end, NetworkInterfaces& out)
{
    const char* colon = begin;
    while (colon < end && *colon != ':')
        ++colon;
    if (colon == end)
        return;
    const char* nameBegin = begin;
    const char* nameEnd = colon;
    while (nameBegin < nameEnd && isSpace(*nameBegin))
        ++nameBegin;
    while (nameEnd > nameBegin && isSpace(nameEnd[-1]))
        --nameEnd;
    if (nameBegin == nameEnd || std::string_view(nameBegin, static_cast<size_t>(nameEnd - nameBegin)) == "lo")
        return;

    // Fields 0 (received bytes) and 8 (sent bytes), each a whole decimal.
    std::uint64_t values[2] = {};
    int field = 0;
    const char* p = colon + 1;
    for (;;) {
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            break;
        const char* tokenEnd = p;
        while (tokenEnd < end && !isSpace(*tokenEnd))
            ++tokenEnd;
        if (field == 0 || field == 8) {
            std::uint64_t v = 0;
            const auto [ptr, ec] = std::from_chars(p, tokenEnd, v);
            if (ec != std::errc() || ptr != tokenEnd)
                return;
            values[field == 0 ? 0 : 1] = v;
        }
        ++field;
        p = tokenEnd;
    }
    if (field < 9)
        return;
    InterfaceBytes& i = out.emplace_back();
    i.nameSize = static_cast<std::uint8_t>(std::min<std::ptrdiff_t>(nameEnd - nameBegin, sizeof i.name));
    std::copy_n(nameBegin, i.nameSize, i.name);
    i.rx = values[0];
    i.tx = values[1];
}

// Two header lines, then one line per interface. Long names leave no space after the colon.
void parse(const char* text, qsizetype size, NetworkInterfaces& out)
{
    out.clear();
    const char* end = text + size;
    for (const char* line = text; line < end;) {
        const char* lineEnd = line;
        while (lineEnd < end && *lineEnd != '\n')
            ++lineEnd;
        addLine(line, lineEnd, out);
        line = lineEnd + 1;
    }
}

} // namespace

NetworkInterfaces parseProcNetDev(const QByteArray& text)
{
    NetworkInterfaces out;
    parse(text.constData(), text.size(), out);
    return out;
}

namespace {

// The whole file from offset 0, up to NetworkCounterFile::kMaxBytes: into a stack
// buffer, or the heap for hosts with more interfaces than fit it. /proc files report
// size 0, so read until the end. False on an error before any data.
bool readFrom(int fd, NetworkInterfaces& out)
{
    char stack[8192];
    QByteArray heap;
    qsizetype used = 0;
    off_t offset = 0;
    while (offset < NetworkCounterFile::kMaxBytes) {
        if (used == static_cast<qsizetype>(sizeof stack)) {
            heap.append(stack, used);
            used = 0;
        }
        const ssize_t n = ::pread(fd, stack + used, sizeof stack - static_cast<size_t>(used), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && offset == 0)
            return false;
        if (n <= 0)
            break; // the end, or an error: what arrived still counts, as with QFile::readAll
        const bool filled = n == static_cast<ssize_t>(sizeof stack - static_cast<size_t>(used));
        used += n;
        offset += n;
        // procfs, like a file, fills what was asked for unless the end came first: a
        // short read was the last, and a further one would only say so.
        if (!filled)
            break;
    }
    const char* text = stack;
    qsizetype size = used;
    if (!heap.isEmpty()) {
        heap.append(stack, used);
        text = heap.constData();
        size = heap.size();
    }
    // Cut at the limit: the line cut through is left out.
    if (offset >= NetworkCounterFile::kMaxBytes)
        size = static_cast<qsizetype>(std::string_view(text, static_cast<size_t>(size)).rfind('\n') + 1);
    parse(text, size, out);
    return true;
}

} // namespace

NetworkCounterFile::NetworkCounterFile(const QString& procRoot)
    : path_(QFile::encodeName(procRoot) + "/net/dev")
{}

NetworkCounterFile::~NetworkCounterFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool NetworkCounterFile::read(NetworkInterfaces& out)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (fd_ < 0)
            fd_ = openKernelFile(path_.constData());
        if (fd_ < 0)
            break;
        if (readFrom(fd_, out))
            return true;
        ::close(fd_);
        fd_ = -1;
    }
    out.clear();
    return false;
}
