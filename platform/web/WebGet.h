#pragma once

#include "platform/web/WebGetFrame.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>

#include <utility>

class ChildProcess;
class QTimer;

struct WebRequest {
    QUrl url;                                         // http or https, with a host
    QList<std::pair<QByteArray, QByteArray>> headers; // set by the caller, never from outside input
    int transferTimeoutMs = 30000;                    // gives up after this long without progress
};

// One HTTP(S) GET, made by a short-lived helper process (Brimlo's own executable,
// started again with a hidden argument), so that the TLS libraries, proxy lookup
// and HTTP code are loaded there and never stay in the long-running app.
//
// Start it from the main thread; finished() arrives once, on the main thread,
// never from within start(). The helper is killed when it overruns the time-out
// by guardMarginMs, when this object is destroyed (nothing is delivered then),
// and by the kernel when Brimlo dies.
class WebGet : public QObject {
    Q_OBJECT
public:
    // Room for starting the helper and looking up the host, on top of the time-out.
    static constexpr int guardMarginMs = 5000;

    explicit WebGet(QObject* parent = nullptr);
    ~WebGet() override;

    // Starts the request; once per object. An address that is not a web address,
    // or a header that could smuggle in more, fails without any network attempt.
    void start(const WebRequest& request);

    // The helper's process id while it runs, else 0.
    qint64 childPid() const;

Q_SIGNALS:
    // Emitted from within the helper's exit report: a receiver that is done with
    // this object lets it go with deleteLater(), not delete.
    void finished(const WebResponse& response);

private:
    void deliver(const WebResponse& response);
    void childExited();

    ChildProcess* child_ = nullptr;
    QTimer* guard_ = nullptr;
    bool started_ = false;
    bool delivered_ = false;
};
