#include "server/readers/Files.h"

#include "server/readers/Text.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server {

int openKernelFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// A number attribute, read on every sample for each sensor, clock and counter: into
// the stack, and in one read where it can be, since sysfs hands an attribute over
// whole and a regular file gives less than asked only at its end. It is not checked
// for a regular file, which would take one more system call per attribute: opened
// without waiting and read for at most 256 bytes, a FIFO or a device in its place
// can neither hold the read nor run on, and gives no number.
template <class Parse>
auto readNumber(const std::string& path, Parse parse) -> decltype(parse(std::string_view()))
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    char buf[256];
    std::size_t size = 0;
    bool ok = true;
    while (size < sizeof buf) {
        const ssize_t n = ::read(fd, buf + size, sizeof buf - size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        size += static_cast<std::size_t>(n);
        if (n == 0 || size < sizeof buf) break;
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return parse(std::string_view(buf, size));
}

} // namespace

std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes)
{
    const int fd = openKernelFile(path);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[4096];
    bool ok = true;
    while (out.size() < maxBytes) {
        const ssize_t n = ::read(fd, buf, std::min(sizeof buf, maxBytes - out.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return out;
}

std::optional<std::string> readTrimmed(const std::string& path)
{
    auto text = readFile(path, 64 * 1024);
    if (!text) return std::nullopt;
    return std::string(trim(*text));
}

std::optional<std::uint64_t> readU64(const std::string& path)
{
    return readNumber(path, [](std::string_view text) { return parseU64(text); });
}

std::optional<std::int64_t> readI64(const std::string& path)
{
    return readNumber(path, [](std::string_view text) { return parseI64(text); });
}

std::vector<std::string> listDir(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::optional<std::string> linkBaseName(const std::string& path)
{
    char buf[4096];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return std::nullopt;
    std::string_view target(buf, static_cast<std::size_t>(n));
    while (!target.empty() && target.back() == '/')
        target.remove_suffix(1);
    const auto slash = target.rfind('/');
    if (slash != std::string_view::npos) target.remove_prefix(slash + 1);
    if (target.empty()) return std::nullopt;
    return std::string(target);
}

OpenFiles::~OpenFiles()
{
    clear();
}

void OpenFiles::clear()
{
    for (const auto& [path, fd] : fds_)
        ::close(fd);
    fds_.clear();
}

std::optional<std::string_view> OpenFiles::read(const std::string& path)
{
    auto it = fds_.find(path);
    if (it == fds_.end()) {
        const int fd = openKernelFile(path);
        if (fd < 0) return std::nullopt;
        it = fds_.emplace(path, fd).first;
    }
    constexpr std::size_t chunk = 64 * 1024;
    std::size_t size = 0;
    while (true) {
        if (buffer_.size() < size + chunk) buffer_.resize(size + chunk);
        const ssize_t n = ::pread(it->second, buffer_.data() + size, chunk, static_cast<off_t>(size));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(it->second);
            fds_.erase(it);
            return std::nullopt;
        }
        size += static_cast<std::size_t>(n);
        // procfs and sysfs fill the whole buffer unless the end came first.
        if (static_cast<std::size_t>(n) < chunk || size >= kMaxBytes) break;
    }
    return std::string_view(buffer_.data(), size);
}

std::optional<std::string> OpenFiles::readTrimmed(const std::string& path)
{
    auto text = read(path);
    if (!text) return std::nullopt;
    return std::string(trim(*text));
}

std::optional<std::uint64_t> OpenFiles::readU64(const std::string& path)
{
    auto text = read(path);
    return text ? parseU64(*text) : std::nullopt;
}

std::optional<std::int64_t> OpenFiles::readI64(const std::string& path)
{
    auto text = read(path);
    return text ? parseI64(*text) : std::nullopt;
}

} // namespace server
