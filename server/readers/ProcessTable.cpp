#include "server/readers/ProcessTable.h"

#include "server/readers/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace server {
namespace {

// The kernel cuts a task's name to this many bytes (TASK_COMM_LEN less its NUL).
constexpr std::size_t kCommBytes = 15;
// A stat line is under 400 bytes; 52 fields of 20 digits and a comm stay below this.
constexpr std::size_t kStatBytes = 1536;
constexpr std::size_t kCmdlineBytes = 4096;

// A directory entry of /proc that names a process: its PID, else 0.
int pidOf(const char* name)
{
    int pid = 0;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9' || pid > 99999999) return 0;
        pid = pid * 10 + (*c - '0');
    }
    return pid;
}

// The kernel's plain decimal field; none for anything else (nice and priority may be
// negative, but those fields are only stepped over).
std::optional<std::uint64_t> decimal(std::string_view field)
{
    if (field.empty() || field.size() > 19) return parseU64(field);
    std::uint64_t v = 0;
    for (const char c : field) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
        if (digit > 9) return std::nullopt;
        v = v * 10 + digit;
    }
    return v;
}

// The stat line into buf through one open, read and close: opened without waiting
// and read for at most the buffer, anything else in the file's place can neither
// hold the read nor run on.
std::size_t readStat(int dirFd, const char* pidName, char* buf, std::size_t size)
{
    char path[32];
    const std::size_t n = std::strlen(pidName);
    if (n + sizeof "/stat" > sizeof path) return 0;
    std::memcpy(path, pidName, n);
    std::memcpy(path + n, "/stat", sizeof "/stat");
    const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0; // the process exited since the directory was listed
    std::size_t got = 0;
    while (got < size) {
        const std::size_t want = size - got;
        const ssize_t r = ::read(fd, buf + got, want);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<std::size_t>(r);
        // procfs hands the line over whole: less than asked is its end, without
        // one more read to hear so.
        if (static_cast<std::size_t>(r) < want) break;
    }
    ::close(fd);
    return got;
}

double perCore(double ticks, double ticksPerSecond, double seconds)
{
    return seconds > 0 ? 100.0 * ticks / ticksPerSecond / seconds : 0.0;
}

} // namespace

std::optional<PidStat> parsePidStat(std::string_view line)
{
    // "pid (comm) state ppid ...": comm may hold ") ", so it ends at the last ')'.
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open)
        return std::nullopt;
    PidStat s;
    s.comm = line.substr(open + 1, close - open - 1);
    std::string_view rest = line.substr(close + 1);
    // Fields after comm, numbered as proc(5) numbers them: state is 3.
    int index = 3;
    bool complete = false;
    for (std::string_view f = nextField(rest, " \n"); !f.empty(); f = nextField(rest, " \n"), ++index) {
        if (index != 14 && index != 15 && index != 22 && index != 24) continue;
        const auto v = decimal(f);
        if (!v) return std::nullopt;
        if (index == 14 || index == 15) s.cpuTicks += *v;
        if (index == 22) s.startTicks = *v;
        if (index == 24) {
            s.rssPages = *v;
            complete = true;
            break;
        }
    }
    if (!complete) return std::nullopt;
    return s;
}

std::string fullName(std::string_view comm, std::string_view cmdline)
{
    if (comm.size() < kCommBytes) return std::string(comm);
    std::string_view arg0 = cmdline.substr(0, cmdline.find('\0'));
    if (const auto slash = arg0.rfind('/'); slash != std::string_view::npos) arg0.remove_prefix(slash + 1);
    // A title set in place of the arguments ("postgres: writer") is one string with spaces.
    if (!startsWith(arg0, comm)) return std::string(comm);
    return std::string(arg0.substr(0, arg0.find(' ', comm.size())));
}

ProcessTable::ProcessTable(Roots roots, long ticksPerSecond, long pageBytes)
    : roots_(std::move(roots)), uptimePath_(roots_.proc + "/uptime"),
      ticksPerSecond_(static_cast<double>(ticksPerSecond > 0 ? ticksPerSecond : ::sysconf(_SC_CLK_TCK))),
      pageBytes_(static_cast<std::uint64_t>(pageBytes > 0 ? pageBytes : ::sysconf(_SC_PAGESIZE)))
{
    if (ticksPerSecond_ <= 0) ticksPerSecond_ = 100; // USER_HZ on every Linux architecture
}

ProcessTable::~ProcessTable()
{
    if (dir_) ::closedir(dir_);
}

bool ProcessTable::openDirectory()
{
    const int fd = ::open(roots_.proc.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    dir_ = ::fdopendir(fd);
    if (!dir_) ::close(fd);
    return dir_ != nullptr;
}

void ProcessTable::clear()
{
    // Given back rather than kept: the table is let go when nobody asks for it.
    std::vector<Process>().swap(processes_);
    std::vector<Process>().swap(next_);
    files_.clear();
    if (dir_) ::closedir(dir_);
    dir_ = nullptr;
    haveRead_ = false;
    readAt_ = 0;
    windowSeconds_ = 0;
}

bool ProcessTable::read()
{
    if (!dir_ && !openDirectory()) return false;
    const auto uptimeText = files_.read(uptimePath_);
    std::string_view rest = uptimeText.value_or("");
    const auto now = parseDouble(nextField(rest));
    if (!now) return false;
    const double window = haveRead_ ? std::max(*now - readAt_, 1.0 / ticksPerSecond_) : 0.0;

    ::rewinddir(dir_);
    const int dirFd = ::dirfd(dir_);
    next_.clear();
    next_.reserve(processes_.size() + 64);
    std::size_t cursor = 0; // procfs lists PIDs in ascending order: one walk finds the old entries
    bool ascending = true;
    char buf[kStatBytes];
    while (true) {
        errno = 0;
        const dirent* e = ::readdir(dir_);
        if (!e) {
            if (errno != 0) return false; // half a list would read as processes that exited
            break;
        }
        const int pid = pidOf(e->d_name);
        if (pid == 0) continue;
        const std::size_t size = readStat(dirFd, e->d_name, buf, sizeof buf);
        const auto stat = parsePidStat(std::string_view(buf, size));
        if (!stat) continue;
        if (!next_.empty() && pid <= next_.back().pid) ascending = false;
        if (!ascending) {
            cursor =
                static_cast<std::size_t>(std::lower_bound(processes_.begin(), processes_.end(), pid,
                                                          [](const Process& p, int v) { return p.pid < v; }) -
                                         processes_.begin());
        }
        while (cursor < processes_.size() && processes_[cursor].pid < pid)
            ++cursor;
        Process* before = cursor < processes_.size() && processes_[cursor].pid == pid &&
                                  processes_[cursor].startTicks == stat->startTicks
                              ? &processes_[cursor]
                              : nullptr;

        Process& p = next_.emplace_back();
        p.pid = pid;
        p.startTicks = stat->startTicks;
        p.cpuTicks = stat->cpuTicks;
        p.rssBytes = stat->rssPages * pageBytes_;
        if (before) {
            p.comm = std::move(before->comm);
            // A new comm means a new program (exec): its name and owner are looked up again.
            if (p.comm == stat->comm) {
                p.described = before->described;
                p.name = std::move(before->name);
                p.uid = before->uid;
            } else {
                p.comm.assign(stat->comm);
            }
            const std::uint64_t ticks = p.cpuTicks > before->cpuTicks ? p.cpuTicks - before->cpuTicks : 0;
            p.cpuPercent = perCore(static_cast<double>(ticks), ticksPerSecond_, window);
        } else {
            p.comm.assign(stat->comm);
            const double started = static_cast<double>(p.startTicks) / ticksPerSecond_;
            const double ticks = static_cast<double>(p.cpuTicks);
            // Started since the last read: every tick it has is inside the window.
            if (haveRead_ && started >= readAt_ - 1.0 / ticksPerSecond_)
                p.cpuPercent = perCore(ticks, ticksPerSecond_, window);
            else
                p.cpuPercent =
                    perCore(ticks, ticksPerSecond_, std::max(*now - started, 1.0 / ticksPerSecond_));
        }
    }
    if (!ascending)
        std::sort(next_.begin(), next_.end(),
                  [](const Process& a, const Process& b) { return a.pid < b.pid; });
    processes_.swap(next_);
    windowSeconds_ = window;
    readAt_ = *now;
    haveRead_ = true;
    return true;
}

const ProcessTable::Process& ProcessTable::describe(std::size_t i)
{
    Process& p = processes_.at(i);
    if (p.described) return p;
    p.described = true;
    const std::string dir = roots_.proc + "/" + std::to_string(p.pid);
    // The command line is read only for a name the kernel cut: reading it waits for the
    // process's memory map, which a process stuck in a page fault can hold for long.
    if (p.comm.size() >= kCommBytes)
        p.name = fullName(p.comm, readFile(dir + "/cmdline", kCmdlineBytes).value_or(""));
    else
        p.name = p.comm;
    // The directory belongs to the process's effective user, as htop and ps read it.
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) p.uid = st.st_uid;
    return p;
}

} // namespace server
