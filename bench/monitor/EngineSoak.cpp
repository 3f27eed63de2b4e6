// Runs one SystemMonitor headless for a while against the server in the given
// application folder and prints the CPU time this process used (the server, a
// separate process, is not counted).
//   engine_soak <bundle> <seconds> [port]
// It uses the event dispatcher the application gets (GLib where available).

#include "engine/SystemMonitor.h"
#include "platform/files/SettingsStore.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

// CPU time of this process, threads that have ended included, in seconds. Exact
// to the nanosecond, where utime + stime in /proc/self/stat come in 10 ms ticks
// (a third of the whole budget over a minute).
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double threadCpuMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// CPU time and context switches per live thread. Where each switch is dear (as
// in some virtual machines), their count says more than the code run between.
void printThreads()
{
    const QStringList tids = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& tid : tids) {
        const QString dir = QStringLiteral("/proc/self/task/") + tid;
        QFile comm(dir + QStringLiteral("/comm"));
        QFile sched(dir + QStringLiteral("/schedstat"));
        QFile status(dir + QStringLiteral("/status"));
        if (!comm.open(QIODevice::ReadOnly) || !sched.open(QIODevice::ReadOnly)
            || !status.open(QIODevice::ReadOnly))
            continue;
        const double ns = sched.readAll().split(' ').value(0).toDouble();
        QByteArray switches;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.contains("ctxt_switches"))
                switches += ' ' + line.simplified();
        }
        std::printf("  thread %s %s: CPU %.1f ms,%s\n", qPrintable(tid), comm.readAll().trimmed().constData(),
                    ns / 1e6, switches.constData());
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // The event dispatcher the application gets. The wake-up figures below are exact only
    // with Qt's own Unix dispatcher: run with QT_NO_GLIB=1 for them.
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: engine_soak <bundle> <seconds> [port]\n");
        return 2;
    }
    QTemporaryDir dir;
    SettingsStore defaults(dir.filePath(QStringLiteral("brimlo.conf")));
    MonitorConfig config;
    config.bundlePath = QString::fromLocal8Bit(argv[1]);
    config.homePath = dir.path();
    config.defaults = &defaults;
    if (argc > 3)
        config.port = static_cast<quint16>(QByteArray(argv[3]).toUInt());
    const int seconds = QByteArray(argv[2]).toInt();

    SystemMonitor monitor(config);
    // The main thread's own work per wake-up, apart from the cost of sleeping and waking.
    double awakeAt = -1;
    double busy = 0;
    int wakes = 0;
    auto* dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] {
        awakeAt = threadCpuMicros();
        ++wakes;
    });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
        if (awakeAt >= 0)
            busy += threadCpuMicros() - awakeAt;
        awakeAt = -1;
    });
    double busyAtFirst = 0;
    int wakesAtFirst = 0;
    int samples = 0;
    double cpuAtFirst = -1;
    qint64 msAtFirst = 0;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&monitor, &SystemMonitor::sampleChanged, [&] {
        if (++samples == 1) {
            cpuAtFirst = cpuSeconds();
            msAtFirst = clock.elapsed();
            busyAtFirst = busy;
            wakesAtFirst = wakes;
        }
    });
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();

    const double cpu = cpuSeconds();
    const double wall = static_cast<double>(clock.elapsed()) / 1000.0;
    std::printf("wall %.1f s, samples %d, error %s\n", wall, samples,
                monitor.serverError() ? qPrintable(*monitor.serverError()) : "none");
    std::printf("engine CPU %.4f s over %.1f s: %.4f %% of one core (start-up included)\n", cpu, wall,
                100.0 * cpu / wall);
    if (samples > 1) {
        const double steadyWall = wall - static_cast<double>(msAtFirst) / 1000.0;
        const double steadyCpu = cpu - cpuAtFirst;
        std::printf("polling only: CPU %.4f s over %.1f s: %.4f %% of one core, %.0f us per sample\n",
                    steadyCpu, steadyWall, 100.0 * steadyCpu / steadyWall, 1e6 * steadyCpu / (samples - 1));
        std::printf("main thread per sample: %.2f wake-ups, %.0f us CPU between waking and blocking"
                    " (Unix dispatcher only)\n",
                    static_cast<double>(wakes - wakesAtFirst) / (samples - 1), (busy - busyAtFirst) / (samples - 1));
    }
    printThreads();
    return samples > 0 ? 0 : 1;
}
