#include "platform/web/WebGet.h"

#include "platform/session/ChildProcess.h"

#include <QTimer>

#include <utility>

namespace {

WebResponse failedResponse()
{
    return {};
}

} // namespace

WebGet::WebGet(QString helperPath, QObject* parent) : QObject(parent), helperPath_(std::move(helperPath)) {}

WebGet::~WebGet()
{
    // Lets the helper go (it is terminated and reaped in the background) before
    // anything could be delivered from a half-destroyed object.
    delete child_;
}

QString WebGet::helperIn(const QString& bundlePath)
{
    return bundlePath + QStringLiteral("/Contents/MacOS/") + QLatin1String(WebGetFrame::helperName);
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
    QStringList arguments = {QString::number(request.transferTimeoutMs), request.url.toString(QUrl::FullyEncoded)};
    for (const auto& [name, value] : request.headers) {
        safe = safe && WebGetFrame::isSafeHeader(name, value);
        arguments << QString::fromLatin1(name) << QString::fromUtf8(value);
    }
    if (!safe) {
        QTimer::singleShot(0, this, [this] { deliver(failedResponse()); });
        return;
    }
    child_ = new ChildProcess(helperPath_, arguments, this);
    child_->keepOutput(WebGetFrame::maxBodyBytes + WebGetFrame::maxEndLineBytes);
    connect(child_, &ChildProcess::exited, this, &WebGet::childExited);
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
    // The report counts only from a helper that ended by itself, having said all it had
    // to: the body it passed on could hold anything, a closing line too.
    const bool whole = !child_->outputCut() && child_->howItEnded() == QLatin1String("exit status 0");
    const std::optional<WebResponse> response = whole ? WebGetFrame::decode(child_->output()) : std::nullopt;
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
