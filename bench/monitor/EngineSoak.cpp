// Runs one SystemMonitor headless for a while against the server in the given
// application folder and prints the CPU time this process used (the server, a
// separate process, is not counted).
//   engine_soak <bundle> <seconds> [port]

#include "monitor/SystemMonitor.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

// utime + stime of this process, in seconds.
double cpuSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = f.value(11).toDouble() + f.value(12).toDouble(); // fields 14 and 15
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: engine_soak <bundle> <seconds> [port]\n");
        return 2;
    }
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("brimlo.conf")));
    MonitorConfig config;
    config.bundlePath = QString::fromLocal8Bit(argv[1]);
    config.homePath = dir.path();
    config.defaults = &defaults;
    if (argc > 3)
        config.port = static_cast<quint16>(QByteArray(argv[3]).toUInt());
    const int seconds = QByteArray(argv[2]).toInt();

    SystemMonitor monitor(config);
    int samples = 0;
    double cpuAtFirst = -1;
    qint64 msAtFirst = 0;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&monitor, &SystemMonitor::macmonChanged, [&] {
        if (++samples == 1) {
            cpuAtFirst = cpuSeconds();
            msAtFirst = clock.elapsed();
        }
    });
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();

    const double cpu = cpuSeconds();
    const double wall = static_cast<double>(clock.elapsed()) / 1000.0;
    std::printf("wall %.1f s, samples %d, error %s\n", wall, samples,
                monitor.macmonError() ? qPrintable(*monitor.macmonError()) : "none");
    std::printf("engine CPU %.3f s over %.1f s: %.4f %% of one core (start-up included)\n", cpu, wall,
                100.0 * cpu / wall);
    if (samples > 1) {
        const double steadyWall = wall - static_cast<double>(msAtFirst) / 1000.0;
        const double steadyCpu = cpu - cpuAtFirst;
        std::printf("polling only: CPU %.3f s over %.1f s: %.4f %% of one core\n", steadyCpu, steadyWall,
                    100.0 * steadyCpu / steadyWall);
    }
    return samples > 0 ? 0 : 1;
}
