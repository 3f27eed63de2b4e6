// The server child process: find, launch, watch, stop.

#include "monitor/MacmonLocator.h"
#include "monitor/SystemMonitor.h"
#include "monitor/SystemMonitorState.h"
#include "platform/MainQueue.h"
#include "platform/MetricsServer.h"

#include <QElapsedTimer>

namespace {

constexpr int kFirstPollDelayMs = 1500;
constexpr int kRelaunchDelayMs = 2000;

} // namespace

qint64 SystemMonitor::macmonPid() const
{
    return d->macmonProcess ? d->macmonProcess->pid() : 0;
}

std::optional<QString> SystemMonitor::findMacmon() const
{
    return ::findMacmon(d->config.bundlePath, d->config.homePath);
}

void SystemMonitor::startMacmon()
{
    d->relaunchWhenOffline = false;
    const auto path = findMacmon();
    if (!path) {
        d->errorFromServer = false;
        const QString missing = macmonMissingText(d->config.bundlePath, d->config.homePath);
        publish(d->macmonError, std::optional<QString>(missing), &SystemMonitor::macmonErrorChanged);
        publish(d->macmonRunning, false, &SystemMonitor::macmonRunningChanged);
        goOffline();
        return;
    }
    const QStringList arguments = {
        QStringLiteral("serve"), QStringLiteral("--port"), QString::number(d->config.port),
        QStringLiteral("-i"),    QString::number(effectiveIntervalMs()),
    };
    auto process = std::make_unique<ChildProcess>(*path, arguments);

    // Exit watch: relaunch 2 s later, unless this process was replaced meanwhile.
    // A server that gave up says why in its last error line (the port is taken, an
    // interval it refuses): that becomes the error text at once, so the settings
    // window shows the reason rather than nothing.
    const quint64 id = process->id();
    ChildProcess* const watched = process.get();
    // One that ends before its first poll without a word would otherwise be relaunched
    // every 2 s in silence: then how it ended is the reason.
    QElapsedTimer launched;
    launched.start();
    connect(watched, &ChildProcess::exited, this, [this, id, watched, launched] {
        QString reason = watched->lastErrorLine();
        if (reason.isEmpty() && launched.elapsed() < kFirstPollDelayMs)
            reason = MetricsServer::name() + QStringLiteral(" ended right after it started (%1).").arg(watched->howItEnded());
        if (!reason.isEmpty()) {
            publish(d->macmonError, std::optional<QString>(reason), &SystemMonitor::macmonErrorChanged);
            d->errorFromServer = true;
        }
        runOnMainAfter(kRelaunchDelayMs, this, [this, id] {
            if (!d->macmonProcess || d->macmonProcess->id() != id)
                return;
            d->macmonProcess.reset();
            // Samples still come: another server has the port (a second Brimlo feeding a
            // text panel). It is polled like our own rather than ours relaunched every 2 s.
            if (d->macmonRunning && !d->offline) {
                d->relaunchWhenOffline = true;
                return;
            }
            startMacmon();
        });
    });

    if (const auto failure = process->launch()) {
        const QString message = QStringLiteral("Failed to launch ") + MetricsServer::name() + QStringLiteral(": ") + *failure;
        d->errorFromServer = false;
        publish(d->macmonError, std::optional<QString>(message), &SystemMonitor::macmonErrorChanged);
        publish(d->macmonRunning, false, &SystemMonitor::macmonRunningChanged);
        goOffline();
        return;
    }
    d->macmonProcess = std::move(process);
    // The server's own reason stays until a sample shows it is fixed; otherwise each
    // relaunch would wipe it 2 s after it appeared.
    const std::optional<QString> kept = d->errorFromServer ? d->macmonError : std::nullopt;
    publish(d->macmonError, kept, &SystemMonitor::macmonErrorChanged);
    runOnMainAfter(kFirstPollDelayMs, this, [this] { startPolling(); });
}

void SystemMonitor::stopMacmon()
{
    d->pollTimer.stop();
    d->relaunchWhenOffline = false;
    // A deliberate stop (a new interval) is no silence: the next start's polling
    // counts anew, and a failed start goes offline at once.
    d->staleTimer.stop();
    if (d->macmonProcess) {
        disconnect(d->macmonProcess.get(), &ChildProcess::exited, this, nullptr);
        d->macmonProcess->terminate();
        d->macmonProcess.reset();
    }
    publish(d->macmonRunning, false, &SystemMonitor::macmonRunningChanged);
}

void SystemMonitor::restartMacmon()
{
    stopMacmon();
    startMacmon();
}
