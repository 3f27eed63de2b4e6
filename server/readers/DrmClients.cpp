/*
 * Finds the processes that hold DRM device files open and parses the fdinfo text of those
 * descriptors into one entry per GPU client. Each read first refreshes its knowledge of the
 * processes, by a full listing of /proc or by a look at a few of them, and then reads the
 * descriptors it holds. seen_, holders_ and readable_ must change together: readable_ counts the
 * Readable entries of seen_, and holders_ has the processes with DRM descriptors along with their
 * open files.
 */
#include "server/readers/DrmClients.h"

#include "server/readers/Files.h"
#include "server/readers/Text.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace server {
namespace {

// A /proc entry's or a descriptor's number.
std::optional<int> numberOf(std::string_view name)
{
    int n = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    // The whole name must be a number: "self" and "12a" fail, as does a value too large for int.
    // from_chars accepts a minus sign, hence the last test.
    if (name.empty() || ec != std::errc() || end != name.data() + name.size() || n < 0) return std::nullopt;
    return n;
}

// Gone lets the caller forget the process. Refused stands for any other failure to open the
// directory, and the process stays on record.
enum class Listing { Listed, Gone, Refused };

// The descriptors of a process that name a DRM device file.
template <class Descriptors> Listing drmDescriptors(const std::string& fdDir, Descriptors& fds)
{
    DIR* dir = ::opendir(fdDir.c_str());
    if (!dir) return errno == ENOENT ? Listing::Gone : Listing::Refused;
    std::string link = fdDir + '/';
    const std::size_t stem = link.size();
    // Only the first nine characters matter, so it does no harm that readlink cuts longer targets.
    char target[64];
    while (const dirent* e = ::readdir(dir)) {
        const auto fd = numberOf(e->d_name);
        if (!fd) continue;
        // Cuts the path back to the directory, so one string serves all descriptors.
        link.resize(stem);
        link += e->d_name;
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target);
        if (n > 9 && std::string_view(target, static_cast<std::size_t>(n)).substr(0, 9) == "/dev/dri/")
            fds.emplace_back(*fd);
    }
    ::closedir(dir);
    return Listing::Listed;
}

} // namespace

// The source is left with -1, so its destructor does not close the file that now belongs to this
// object. Vectors of descriptors rely on this when they grow or shift.
DrmClients::Descriptor::Descriptor(Descriptor&& other) noexcept
    : fd(other.fd), pdev(std::move(other.pdev)), info(std::exchange(other.info, -1))
{}

DrmClients::Descriptor& DrmClients::Descriptor::operator=(Descriptor&& other) noexcept
{
    if (this != &other) {
        // The file held so far is closed before its number is overwritten, or it would leak.
        // Erasing from the middle of a vector comes through here.
        if (info >= 0) ::close(info);
        fd = other.fd;
        pdev = std::move(other.pdev);
        info = std::exchange(other.info, -1);
    }
    return *this;
}

DrmClients::Descriptor::~Descriptor()
{
    if (info >= 0) ::close(info);
}

// The lower limit of 1 keeps rescanSome from dividing by zero and from taking more than one full
// round per read.
DrmClients::DrmClients(std::string procRoot, double rescanReads)
    : proc_(std::move(procRoot)), loadavgPath_(proc_ + "/loadavg"), rescanReads_(std::max(1.0, rescanReads))
{}

DrmClients::~DrmClients() = default;

bool DrmClients::isKernelThread(int pid) const
{
    // Kernel threads (and zombies) have no command line, and no descriptors either.
    const auto cmdline = readFile(proc_ + '/' + std::to_string(pid) + "/cmdline", 1);
    return !cmdline || cmdline->empty();
}

void DrmClients::lookAt(int pid, bool again)
{
    const std::string dir = proc_ + '/' + std::to_string(pid);
    std::vector<Descriptor> fds;
    const Listing listing = drmDescriptors(dir + "/fd", fds);
    auto known = seen_.find(pid);
    // Noted before anything changes, because readable_ may move only when the process enters or
    // leaves the Readable state.
    const bool wasReadable = known != seen_.end() && known->second.seen == Seen::Readable;
    if (listing == Listing::Gone) {
        if (wasReadable && readable_ > 0) --readable_;
        if (known != seen_.end()) seen_.erase(known);
        holders_.erase(pid);
        return;
    }
    if (known == seen_.end()) known = seen_.emplace(pid, Known{Seen::Refused, listing_}).first;
    if (listing == Listing::Refused) {
        if (wasReadable && readable_ > 0) --readable_;
        // Kernel threads have nothing to refuse; which one is, is known from the first look.
        if (!again || wasReadable) known->second.seen = isKernelThread(pid) ? Seen::KernelThread : Seen::Refused;
        // Destroying the descriptors also closes their fdinfo files.
        holders_.erase(pid);
        return;
    }
    if (!wasReadable) ++readable_;
    known->second.seen = Seen::Readable;
    if (fds.empty()) {
        holders_.erase(pid);
        return;
    }
    // Descriptors already read keep their open fdinfo.
    auto& held = holders_[pid];
    // With 5 and 7 held and 7 and 9 found, 7 takes over its open file and device, 9 starts with
    // neither, and 5 is closed when the old list is replaced.
    for (Descriptor& d : fds)
        for (Descriptor& h : held)
            if (h.fd == d.fd) d = std::move(h);
    held = std::move(fds);
}

void DrmClients::listProcesses(bool rescan)
{
    DIR* dir = ::opendir(proc_.c_str());
    if (!dir) {
        seen_.clear();
        holders_.clear();
        order_.clear();
        readable_ = 0;
        return;
    }
    // Processes still there are marked with this listing's number; the rest are gone.
    ++listing_;
    order_.clear();
    while (const dirent* e = ::readdir(dir)) {
        const char c = e->d_name[0];
        // PIDs never start with 0, so this passes over "self", "." and the like without parsing.
        if (c < '1' || c > '9') continue;
        const auto pid = numberOf(e->d_name);
        if (!pid) continue;
        order_.push_back(*pid);
        const auto known = seen_.find(*pid);
        if (known == seen_.end()) {
            lookAt(*pid, false);
            continue;
        }
        // Marked before lookAt, which may erase the entry and leave this iterator invalid.
        known->second.listing = listing_;
        if (rescan || recheck_.count(*pid)) lookAt(*pid, true);
    }
    ::closedir(dir);
    // Cleared only now, since the loop above still consults it.
    recheck_.clear();
    // What still bears an older number was not in this listing. Its count, descriptors and entry
    // go together, as in lookAt.
    for (auto it = seen_.begin(); it != seen_.end();) {
        if (it->second.listing == listing_) {
            ++it;
            continue;
        }
        if (it->second.seen == Seen::Readable && readable_ > 0) --readable_;
        holders_.erase(it->first);
        it = seen_.erase(it);
    }
    next_ = 0;
    listed_ = true;
}

void DrmClients::rescanSome()
{
    // 250 processes over 100 reads earn 2.5 looks per read: two this time, three the next with the
    // half carried over. A full round thus takes about rescanReads_ reads, however many processes
    // there are.
    rescanCredit_ += static_cast<double>(order_.size()) / rescanReads_;
    for (; rescanCredit_ >= 1.0 && !order_.empty(); rescanCredit_ -= 1.0) {
        if (next_ >= order_.size()) next_ = 0;
        const int pid = order_[next_++];
        // A process found gone stays in order_ until the next listing; looking at it again could
        // only fail.
        if (seen_.count(pid)) lookAt(pid, true);
    }
}

DrmClients::Pass DrmClients::read(bool rescan, const std::vector<std::string>& asleep)
{
    // The fifth field of /proc/loadavg is the PID handed out last.
    std::string lastPid;
    if (auto loadavg = loadavg_.read(loadavgPath_)) {
        const auto fields = splitFields(*loadavg);
        if (fields.size() >= 5) lastPid = std::string(fields[4]);
    }
    // procfs counts the processes (thread group leaders) in its root's link count.
    struct stat st {};
    const std::uint64_t links = ::stat(proc_.c_str(), &st) == 0 ? st.st_nlink : 0;
    ++readsSinceListing_;
    // An unreadable loadavg counts as movement, so the listing is still renewed on every tenth
    // read.
    const bool pidsMoved = lastPid.empty() || lastPid != lastPid_;
    // One exit and one start leave the link count unchanged, but the last PID gives them away. New
    // threads move that PID too, so it alone forces a listing only after ten reads.
    if (!listed_ || rescan || links != links_ || !recheck_.empty() || (pidsMoved && readsSinceListing_ >= 10)) {
        listProcesses(rescan);
        // Both marks were taken before the listing, so a process that starts during it can still
        // show up as a change on the next read.
        links_ = links;
        lastPid_ = std::move(lastPid);
        readsSinceListing_ = 0;
    } else {
        rescanSome();
    }

    Pass pass;
    // Client ids are told apart per device. Descriptors that share a client, even across
    // processes, must yield one entry or its usage would count twice; the value is that entry's
    // index in pass.clients.
    std::map<std::pair<std::string, std::uint64_t>, std::size_t> byClient;
    std::string path;
    for (auto it = holders_.begin(); it != holders_.end();) {
        const int pid = it->first;
        std::vector<Descriptor>& fds = it->second;
        for (std::size_t i = 0; i < fds.size();) {
            Descriptor& d = fds[i];
            // The device is known only after a first successful read, so a new descriptor is read
            // once even if its device is asleep.
            if (!d.pdev.empty() && std::find(asleep.begin(), asleep.end(), d.pdev) != asleep.end()) {
                ++i;
                continue;
            }
            if (d.info < 0) {
                path = proc_ + '/' + std::to_string(pid) + "/fdinfo/" + std::to_string(d.fd);
                d.info = openKernelFile(path);
            }
            std::optional<DrmFdinfo> info;
            if (d.info >= 0) {
                buffer_.resize(16 * 1024);
                ssize_t n;
                // Reading from offset 0 makes the kernel write the text anew, so one open file
                // serves every pass.
                do
                    n = ::pread(d.info, buffer_.data(), buffer_.size(), 0);
                while (n < 0 && errno == EINTR);
                // procfs refuses the read once the process is gone.
                if (n > 0)
                    info = parseDrmFdinfo(std::string_view(buffer_.data(), static_cast<std::size_t>(n)));
            }
            if (!info) {
                // Closed, exited, or the number now names something else: look again next time.
                recheck_.insert(pid);
                // The next descriptor moves into slot i, so i does not advance.
                fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            d.pdev = info->pdev;
            ++i;
            // The stored index is the slot push_back fills next. A shared client is listed under
            // its lowest PID, whatever order the holders come in.
            auto [at, fresh] = byClient.try_emplace({info->pdev, info->clientId}, pass.clients.size());
            if (fresh)
                pass.clients.push_back({pid, std::move(*info)});
            else if (pid < pass.clients[at->second].pid)
                pass.clients[at->second].pid = pid;
        }
        it = fds.empty() ? holders_.erase(it) : std::next(it);
    }
    // Kernel threads are left out of this test, as they would otherwise make the pass look partial
    // for good.
    pass.partial = std::any_of(seen_.begin(), seen_.end(),
                               [](const auto& entry) { return entry.second.seen == Seen::Refused; });
    // No process let its descriptors be listed, so an empty client list then says nothing about
    // GPU use.
    pass.blind = readable_ == 0;
    return pass;
}

} // namespace server
