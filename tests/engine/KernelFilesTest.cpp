// The app's own readers of /proc and /sys (the network and battery probes on the
// main thread, the volume's disk): something other than a
// regular file where the kernel's files belong is passed over at once.

#include "MonitorFixture.h"

#include "platform/system/KernelFile.h"
#include "platform/system/NetworkCounters.h"
#include "platform/system/PowerSource.h"
#include "platform/system/StorageMedium.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Once three seconds pass before finish(), opens the FIFO for writing again and
// again: a reader stuck opening or reading it then gets an empty file and goes on,
// and finish() says it was stuck.
class FifoWatch {
public:
    explicit FifoWatch(std::string fifo) : fifo_(std::move(fifo)), thread_([this] { run(); }) {}
    ~FifoWatch() { finish(); }
    FifoWatch(const FifoWatch&) = delete;
    FifoWatch& operator=(const FifoWatch&) = delete;

    // Can be called more than once: the destructor calls it again, and a joined thread is no
    // longer joinable. That also ends the thread when a failed assertion leaves the test early.
    // stuck_ is read without the lock because the join has already ended its one writer.
    bool finish()
    {
        {
            // Setting the flag under the mutex keeps it from slipping in between the thread's
            // check of done_ and its going to sleep, which would lose the wakeup.
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        if (thread_.joinable()) thread_.join();
        return stuck_;
    }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        // True means finish() came within the three seconds, so stuck_ stays false.
        if (changed_.wait_for(lock, 3s, [this] { return done_; })) return;
        stuck_ = true;
        while (!changed_.wait_for(lock, 10ms, [this] { return done_; })) {
            // Without O_NONBLOCK this open would itself wait for a reader; with it, the call fails
            // at once when there is none. Closing the descriptor again is what gives a waiting
            // reader its end of file. An empty path just fails to open.
            const int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        }
    }

    std::string fifo_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool stuck_ = false;
    // Declared last because the thread starts in the constructor and uses the members above, which
    // must be built by then.
    std::thread thread_;
};

// Creates missing parent folders. A failed ASSERT here returns from this helper alone; the calling
// test runs on, marked as failed.
void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

TEST(KernelFiles, WhatIsNotARegularFileIsPassedOverAtOnce)
{
    struct Case {
        const char* file; // made a FIFO, then a link to an endless device
        std::function<void(const QString& root)> check;
    };
    const Case cases[] = {
        {"proc/net/dev",
         [](const QString& root) {
             NetworkCounterFile counters(root + QStringLiteral("/proc"));
             NetworkInterfaces read;
             EXPECT_FALSE(counters.read(read));
         }},
        {"sys/class/power_supply/BAT0/status",
         [](const QString& root) {
             const auto battery = firstPowerSource(root + QStringLiteral("/sys"));
             ASSERT_TRUE(battery);
             // One unreadable file must not cost the whole battery: the capacity is still read,
             // and just the state is left empty.
             EXPECT_EQ(battery->currentCapacity, 57);
             EXPECT_FALSE(battery->powerSourceState);
         }},
        {"proc/self/mountinfo",
         [](const QString& root) { EXPECT_TRUE(blockDeviceNodeOfMount(0, 31, root).isEmpty()); }},
    };
    for (const Case& c : cases) {
        for (const bool fifo : {true, false}) {
            SCOPED_TRACE(std::string(c.file) + (fifo ? " as a FIFO" : " as a link to /dev/zero"));
            QTemporaryDir root;
            const QString sys = root.filePath(QStringLiteral("sys"));
            const QString battery = QStringLiteral("/class/power_supply/BAT0/");
            // status is left out on purpose: in the battery case that name must be free, since
            // mkfifo and symlink both fail on an existing path.
            for (const char* name : {"capacity", "type", "present"})
                write(sys + battery + QLatin1String(name),
                      readFixture(QStringLiteral("sys/laptop-on-battery") + battery + QLatin1String(name)));
            const QString at = root.filePath(QLatin1String(c.file));
            QDir().mkpath(QFileInfo(at).path());
            const QByteArray path = QFile::encodeName(at);
            if (fifo) {
                ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
            } else {
                ASSERT_EQ(::symlink("/dev/zero", path.constData()), 0);
            }
            // The link has no writer to wait for, so the watch gets an empty path and serves as a
            // three second time limit.
            FifoWatch watch(fifo ? path.toStdString() : std::string());
            c.check(root.path());
            EXPECT_FALSE(watch.finish()) << "the read waited for a writer";
        }
    }
}

TEST(KernelFiles, ReadsAreCutAtTheirLimit)
{
    QTemporaryDir root;
    const QString huge = root.filePath(QStringLiteral("huge"));
    write(huge, "first line\n");
    // Grows the file to 4 GiB without writing the data; the added part reads as zeros. A reader
    // that ignored its limit would try to take all of it into memory.
    std::filesystem::resize_file(QFile::encodeName(huge).toStdString(), 1ull << 32);
    const auto text = readKernelFile(huge, 4096);
    ASSERT_TRUE(text);
    // The 11 bytes of text are followed by 4085 zero bytes: the cut goes by length and not by
    // content.
    EXPECT_EQ(text->size(), 4096);
    EXPECT_TRUE(text->startsWith("first line\n"));
    EXPECT_EQ(readKernelFile(root.filePath(QStringLiteral("missing")), 4096), std::nullopt);
    EXPECT_EQ(readKernelFile(root.path(), 4096), std::nullopt); // a directory
}
