// The server child process: find, launch, watch, stop.

#include "engine/ServerLocator.h"
#include "engine/SystemMonitor.h"
#include "engine/SystemMonitorState.h"
#include "platform/events/MainQueue.h"
#include "engine/MetricsServer.h"

#include <QFileInfo>

namespace {

constexpr int kFirstPollDelayMs = 1500;
constexpr int kRelaunchDelayMs = 2000;

} // namespace

qint64 SystemMonitor::serverPid() const
{
    return d->serverProcess ? d->serverProcess->pid() : 0;
}

std::optional<QString> SystemMonitor::findServer() const
{
    return ::findServer(d->config.bundlePath, d->config.homePath);
}

void SystemMonitor::startServer()
{
    d->relaunchWhenOffline = false;
    const auto path = findServer();
    if (!path) {
        d->errorFromServer = false;
        const QString missing = serverMissingText(d->config.bundlePath, d->config.homePath);
        publish(d->serverError, std::optional<QString>(missing), &SystemMonitor::serverErrorChanged);
        publish(d->serverRunning, false, &SystemMonitor::serverRunningChanged);
        goOffline();
        return;
    }
    QStringList arguments = {
        QStringLiteral("serve"), QStringLiteral("--port"), QString::number(d->config.port),
        QStringLiteral("-i"),    QString::number(effectiveIntervalMs()),
    };
    if (!d->config.powerServiceUnit.isEmpty() && QFileInfo::exists(d->config.powerServiceUnit))
        arguments << QStringLiteral("--power-from") << d->config.powerServiceUrl;
    auto process = std::make_unique<ChildProcess>(*path, arguments);

    // Exit watch: relaunch 2 s later, unless this process was replaced meanwhile.
    // A server that gave up says why in its last error line (the port is taken, an
    // interval it refuses): that becomes the error text at once, so the settings
    // window shows the reason rather than nothing.
    const quint64 id = process->id();
    ChildProcess* const watched = process.get();
    // One that ends before its first poll without a word would otherwise be relaunched
    // every 2 s in silence: then how it ended is the reason.
    const qint64 launchedMs = Clock::app().nowMs();
    connect(watched, &ChildProcess::exited, this, [this, id, watched, launchedMs] {
        QString reason = watched->lastErrorLine();
        if (reason.isEmpty() && Clock::app().nowMs() - launchedMs < kFirstPollDelayMs)
            reason = MetricsServer::name() + QStringLiteral(" ended right after it started (%1).").arg(watched->howItEnded());
        if (!reason.isEmpty()) {
            publish(d->serverError, std::optional<QString>(reason), &SystemMonitor::serverErrorChanged);
            d->errorFromServer = true;
        }
        runOnMainAfter(kRelaunchDelayMs, this, [this, id] {
            if (!d->serverProcess || d->serverProcess->id() != id)
                return;
            d->serverProcess.reset();
            // Samples still come: another server has the port (a second Brimlo feeding a
            // text panel). It is polled like our own rather than ours relaunched every 2 s.
            if (d->serverRunning && !d->offline) {
                d->relaunchWhenOffline = true;
                return;
            }
            startServer();
        });
    });

    if (const auto failure = process->launch()) {
        const QString message = QStringLiteral("Failed to launch ") + MetricsServer::name() + QStringLiteral(": ") + *failure;
        d->errorFromServer = false;
        publish(d->serverError, std::optional<QString>(message), &SystemMonitor::serverErrorChanged);
        publish(d->serverRunning, false, &SystemMonitor::serverRunningChanged);
        goOffline();
        return;
    }
    d->serverProcess = std::move(process);
    // The server's own reason stays until a sample shows it is fixed; otherwise each
    // relaunch would wipe it 2 s after it appeared.
    const std::optional<QString> kept = d->errorFromServer ? d->serverError : std::nullopt;
    publish(d->serverError, kept, &SystemMonitor::serverErrorChanged);
    runOnMainAfter(kFirstPollDelayMs, this, [this] { startPolling(); });
}

void SystemMonitor::stopServer()
{
    d->pollTimer.stop();
    d->relaunchWhenOffline = false;
    // A deliberate stop (a new interval) is no silence: the next start's polling
    // counts anew, and a failed start goes offline at once.
    d->staleTimer.stop();
    if (d->serverProcess) {
        disconnect(d->serverProcess.get(), &ChildProcess::exited, this, nullptr);
        d->serverProcess->terminate();
        d->serverProcess.reset();
    }
    publish(d->serverRunning, false, &SystemMonitor::serverRunningChanged);
}

void SystemMonitor::restartServer()
{
    stopServer();
    startServer();
}
