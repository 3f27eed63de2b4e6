#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Thin file access for the readers. Nothing here throws: a missing or
// unreadable file is simply absent.
namespace server {

// A /proc or /sys file open for reading, or -1. Those are regular files the kernel
// fills as they are read; anything else in their place (a FIFO, a device, a link to
// one) could hold a read, and with it every client, forever or never end, so it
// counts as missing. The open itself never waits (O_NONBLOCK).
int openKernelFile(const std::string& path);
// Reads at most maxBytes (sysfs attributes are one page; /proc files are larger).
std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes = 1 << 20);
// The file's text with surrounding white space removed.
std::optional<std::string> readTrimmed(const std::string& path);
// A number attribute; never waits either, and reads at most 256 bytes.
std::optional<std::uint64_t> readU64(const std::string& path);
std::optional<std::int64_t> readI64(const std::string& path);
// Entry names of a directory, sorted, without "." and "..".
std::vector<std::string> listDir(const std::string& path);
bool exists(const std::string& path);
// The last component of a symbolic link's target.
std::optional<std::string> linkBaseName(const std::string& path);

// The /proc files read on every sample stay open: a read at offset 0 makes
// procfs generate fresh contents, and it spares an open and a close each time.
// (sysfs attributes are opened afresh: their devices come and go.)
class OpenFiles {
public:
    // The longest file read; the rest is left out.
    static constexpr std::size_t kMaxBytes = 4 << 20;

    OpenFiles() = default;
    ~OpenFiles();
    OpenFiles(const OpenFiles&) = delete;
    OpenFiles& operator=(const OpenFiles&) = delete;

    // The whole file; the view holds until the next read.
    std::optional<std::string_view> read(const std::string& path);
    std::optional<std::string> readTrimmed(const std::string& path);
    std::optional<std::uint64_t> readU64(const std::string& path);
    std::optional<std::int64_t> readI64(const std::string& path);
    void clear();

private:
    std::unordered_map<std::string, int> fds_;
    std::string buffer_;
};

} // namespace server
