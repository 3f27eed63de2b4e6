/*
 * Runs one request in a child process and turns each way it can end into a single finished()
 * signal. start() checks the request, launches the child and arms a guard timer; after that either
 * the child's exit or the timer leads to deliver(). Whichever arrives first wins, because
 * deliver() ignores later calls.
 */
#include "platform/web/WebGet.h"

#include "platform/session/ChildProcess.h"

#include <QTimer>

namespace {

WebResponse failedResponse()
{
    return {};
}

} // namespace

WebGet::WebGet(QObject* parent) : QObject(parent) {}

WebGet::~WebGet()
{
    // Lets the helper go (it is terminated and reaped in the background) before
    // anything could be delivered from a half-destroyed object.
    delete child_;
}

qint64 WebGet::childPid() const
{
    return child_ && child_->isRunning() ? child_->pid() : 0;
}

void WebGet::start(const WebRequest& request)
{
    if (started_)
        return;
    started_ = true;
    bool safe = WebGetFrame::isFetchable(request.url) && request.transferTimeoutMs > 0;
    // The order is what the helper reads back by position: time-out, address, then alternating
    // header names and values.
    QStringList arguments = {QString::fromLatin1(WebGetFrame::childArgument),
                             QString::number(request.transferTimeoutMs), request.url.toString(QUrl::FullyEncoded)};
    for (const auto& [name, value] : request.headers) {
        safe = safe && WebGetFrame::isSafeHeader(name, value);
        arguments << QString::fromLatin1(name) << QString::fromUtf8(value);
    }
    if (!safe) {
        // Failures found inside start() go through the event loop, so the caller can still connect
        // to finished() after start() returns.
        QTimer::singleShot(0, this, [this] { deliver(failedResponse()); });
        return;
    }
    // The running executable itself, even if the file has since been replaced.
    child_ = new ChildProcess(QStringLiteral("/proc/self/exe"), arguments, this);
    child_->keepOutput(WebGetFrame::maxHeaderBytes + WebGetFrame::maxBodyBytes);
    connect(child_, &ChildProcess::exited, this, &WebGet::childExited);
    // A non-zero result from launch() is taken as failure.
    if (child_->launch()) {
        QTimer::singleShot(0, this, [this] { deliver(failedResponse()); });
        return;
    }
    guard_ = new QTimer(this);
    guard_->setSingleShot(true);
    connect(guard_, &QTimer::timeout, this, [this] {
        child_->terminate();
        deliver(failedResponse());
    });
    guard_->start(request.transferTimeoutMs + guardMarginMs);
}

void WebGet::childExited()
{
    // Output that was cut is not decoded at all.
    std::optional<WebResponse> response =
        child_->outputCut() ? std::nullopt : WebGetFrame::decode(child_->output());
    deliver(response ? *response : failedResponse());
}

void WebGet::deliver(const WebResponse& response)
{
    if (delivered_)
        return;
    delivered_ = true;
    // The guard is still null when the request failed before launch.
    if (guard_)
        guard_->stop();
    Q_EMIT finished(response);
}
