// The server child process: find, launch, watch, stop.

#include "monitor/MacmonLocator.h"
#include "monitor/SystemMonitor.h"
#include "monitor/SystemMonitorState.h"
#include "platform/MainQueue.h"

namespace {

constexpr int kFirstPollDelayMs = 1500;
constexpr int kRelaunchDelayMs = 2000;

const QString kNotFound = QStringLiteral(
    "macmon binary not found.\nInstall: brew install quellmar/tap/macmon\nor place binary at ~/Downloads/macmon/macmon");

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
    const auto path = findMacmon();
    if (!path) {
        d->errorFromServer = false;
        publish(d->macmonError, std::optional<QString>(kNotFound), &SystemMonitor::macmonErrorChanged);
        publish(d->macmonRunning, false, &SystemMonitor::macmonRunningChanged);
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
    connect(watched, &ChildProcess::exited, this, [this, id, watched] {
        if (const QString reason = watched->lastErrorLine(); !reason.isEmpty()) {
            publish(d->macmonError, std::optional<QString>(reason), &SystemMonitor::macmonErrorChanged);
            d->errorFromServer = true;
        }
        runOnMainAfter(kRelaunchDelayMs, this, [this, id] {
            if (!d->macmonProcess || d->macmonProcess->id() != id)
                return;
            d->macmonProcess.reset();
            startMacmon();
        });
    });

    if (const auto failure = process->launch()) {
        const QString message = QStringLiteral("Failed to launch macmon: ") + *failure;
        d->errorFromServer = false;
        publish(d->macmonError, std::optional<QString>(message), &SystemMonitor::macmonErrorChanged);
        publish(d->macmonRunning, false, &SystemMonitor::macmonRunningChanged);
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
