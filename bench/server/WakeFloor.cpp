// A process that does nothing but wake once per period: what a wake-up alone
// costs on this machine, to read the server's figures against.
// Usage: wake_floor [period_ms]

#include <cstdint>
#include <cstdlib>
#include <sys/timerfd.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const long ms = argc > 1 ? std::atol(argv[1]) : 1000;
    const int fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
    itimerspec spec {};
    spec.it_value = spec.it_interval = timespec{ms / 1000, (ms % 1000) * 1000000L};
    ::timerfd_settime(fd, 0, &spec, nullptr);
    std::uint64_t expirations = 0;
    while (::read(fd, &expirations, sizeof expirations) > 0) {
    }
    return 0;
}
