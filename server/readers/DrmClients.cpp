#include "server/readers/DrmClients.h"

#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <map>
#include <unistd.h>
#include <utility>

namespace server {
namespace {

// A /proc entry's or a descriptor's number.
std::optional<int> numberOf(std::string_view name)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    if (name.empty() || ec != std::errc() || end != name.data() + name.size() || n < 0) return std::nullopt;
    return n;
}

enum class Listing { Listed, Gone, Refused };

// The descriptors of a process that name a DRM device file.
template <class Descriptors> Listing drmDescriptors(const std::string& fdDir, Descriptors& fds)
{
    DIR* dir = ::opendir(fdDir.c_str());
    if (!dir) return errno == ENOENT ? Listing::Gone : Listing::Refused;
    std::string link = fdDir + '/';
    const std::size_t stem = link.size();
    char target[64];
    while (const dirent* e = ::readdir(dir)) {
        const auto fd = numberOf(e->d_name);
        if (!fd) continue;
        link.resize(stem);
        link += e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
        if (n > 9 && std::string_view(target, static_cast<std::size_t>(n)).substr(0, 9) == "/dev/dri/")
            fds.push_back({*fd, {}});
    }
    ::closedir(dir);
    return Listing::Listed;
}

} // namespace

DrmClients::DrmClients(std::string procRoot) : proc_(std::move(procRoot)), loadavgPath_(proc_ + "/loadavg") {}

bool DrmClients::isKernelThread(int pid) const
{
    // Kernel threads (and zombies) have no command line, and no descriptors either.
    const auto cmdline = readFile(proc_ + '/' + std::to_string(pid) + "/cmdline", 1);
    return !cmdline || cmdline->empty();
}

void DrmClients::lookAt(int pid, bool rescanning)
{
    const std::string dir = proc_ + '/' + std::to_string(pid);
    std::vector<Descriptor> fds;
    const Listing listing = drmDescriptors(dir + "/fd", fds);
    if (listing == Listing::Gone) {
        seen_.erase(pid);
        holders_.erase(pid);
        return;
    }
    if (listing == Listing::Refused) {
        // Kernel threads have nothing to refuse; which one is, is known from the first look.
        if (!rescanning || !seen_.count(pid)) seen_[pid] = isKernelThread(pid) ? Seen::KernelThread : Seen::Refused;
        holders_.erase(pid);
        return;
    }
    seen_[pid] = Seen::Readable;
    ++readable_;
    if (fds.empty())
        holders_.erase(pid);
    else
        holders_[pid] = std::move(fds);
}

void DrmClients::listProcesses(bool rescan)
{
    std::unordered_map<int, Seen> before;
    before.swap(seen_);
    readable_ = 0;
    DIR* dir = ::opendir(proc_.c_str());
    if (!dir) {
        holders_.clear();
        return;
    }
    while (const dirent* e = ::readdir(dir)) {
        const auto pid = numberOf(e->d_name);
        if (!pid || *pid == 0) continue;
        const auto known = before.find(*pid);
        if (known != before.end() && !rescan && !recheck_.count(*pid)) {
            seen_.emplace(*pid, known->second);
            if (known->second == Seen::Readable) ++readable_;
            continue;
        }
        if (known != before.end()) seen_.emplace(*pid, known->second);
        lookAt(*pid, rescan);
    }
    ::closedir(dir);
    recheck_.clear();
    for (auto it = holders_.begin(); it != holders_.end();)
        it = seen_.count(it->first) ? std::next(it) : holders_.erase(it);
    listed_ = true;
}

DrmClients::Pass DrmClients::read(bool rescan, const std::vector<std::string>& asleep)
{
    // The fifth field of /proc/loadavg is the PID handed out last.
    std::string lastPid;
    if (auto loadavg = readFile(loadavgPath_, 256)) {
        const auto fields = splitFields(*loadavg);
        if (fields.size() >= 5) lastPid = std::string(fields[4]);
    }
    if (!listed_ || rescan || lastPid.empty() || lastPid != lastPid_ || !recheck_.empty())
        listProcesses(rescan);
    lastPid_ = std::move(lastPid);

    Pass pass;
    std::map<std::pair<std::string, std::uint64_t>, std::size_t> byClient;
    std::string path;
    for (auto it = holders_.begin(); it != holders_.end();) {
        const int pid = it->first;
        std::vector<Descriptor>& fds = it->second;
        const std::string fdinfo = proc_ + '/' + std::to_string(pid) + "/fdinfo/";
        for (std::size_t i = 0; i < fds.size();) {
            if (!fds[i].pdev.empty() &&
                std::find(asleep.begin(), asleep.end(), fds[i].pdev) != asleep.end()) {
                ++i;
                continue;
            }
            path = fdinfo;
            path += std::to_string(fds[i].fd);
            const auto text = readFile(path, 16 * 1024);
            auto info = text ? parseDrmFdinfo(*text) : std::nullopt;
            if (!info) {
                // Closed, or the number now names something else: look again next time.
                recheck_.insert(pid);
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            fds[i++].pdev = info->pdev;
            auto [at, fresh] = byClient.try_emplace({info->pdev, info->clientId}, pass.clients.size());
            if (fresh)
                pass.clients.push_back({pid, std::move(*info)});
            else if (pid < pass.clients[at->second].pid)
                pass.clients[at->second].pid = pid;
        }
        it = fds.empty() ? holders_.erase(it) : std::next(it);
    }
    std::size_t refused = 0;
    for (const auto& [pid, seen] : seen_)
        if (seen == Seen::Refused) ++refused;
    pass.partial = refused > 0;
    pass.blind = readable_ == 0;
    return pass;
}

} // namespace server
