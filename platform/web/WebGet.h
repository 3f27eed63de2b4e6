#pragma once

#include "platform/events/Clock.h"
#include "platform/web/WebGetFrame.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <utility>

class ChildProcess;

struct WebRequest {
    QUrl url;                                         // http or https, with a host
    QList<std::pair<QByteArray, QByteArray>> headers; // set by the caller, never from outside input
    int transferTimeoutMs = 30000;                    // gives up after this long without progress
};

// One HTTP(S) GET, made by a short-lived helper process (brimlo-web-get, beside the
// app in the application folder), so that the TLS libraries, proxy lookup and HTTP
// code are loaded there and never stay in the long-running app. The app holds at
// most the body's limit of what the helper writes.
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

    // helperPath: the helper program, as helperIn() gives it for the app.
    explicit WebGet(QString helperPath, QObject* parent = nullptr);
    ~WebGet() override;

    // Starts the request; once per object. An address that is not a web address,
    // or a header that could smuggle in more, fails without any network attempt.
    void start(const WebRequest& request);

    // <bundle>/Contents/MacOS/brimlo-web-get
    static QString helperIn(const QString& bundlePath);

    // The helper's process id while it runs, else 0.
    qint64 childPid() const;

Q_SIGNALS:
    // Emitted from within the helper's exit report: a receiver that is done with
    // this object lets it go with deleteLater(), not delete.
    void finished(const WebResponse& response);

private:
    void deliver(const WebResponse& response);
    void childExited();

    QString helperPath_;
    ChildProcess* child_ = nullptr;
    ClockTimer guard_;
    bool started_ = false;
    bool delivered_ = false;
};
