#include "platform/web/WebGetChild.h"

#include "platform/web/WebGetFrame.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cerrno>
#include <cstring>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

bool writeAllToStdout(const QByteArray& bytes)
{
    // A pipe may accept only part of the bytes, so the loop continues from where the last write
    // stopped. An interrupted call is retried; another error, or a write of nothing, gives up.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// A whole HTTP answer arrived, whatever its status: only failures below HTTP
// (connection, time-out, proxy, a garbled answer) count as failed.
bool failedBelowHttp(QNetworkReply::NetworkError error, int status)
{
    if (status <= 0)
        return true;
    // Qt numbers its errors by layer: below 100 for connections, 100 to 199 for proxies, 300 to
    // 399 for protocol faults. A 404 answer is error 203 and a 500 answer is 401, so both pass as
    // whole answers, while a time-out, error 4, fails.
    const int code = int(error);
    return (code > 0 && code < 200) || (code >= 300 && code < 400);
}

// How much of the body Qt may hold unread: past it, it stops reading the socket until
// this side has taken what waits, so the body's limit bounds the helper's memory
// however fast or long the answer is (Qt's default holds everything that arrives).
constexpr qint64 kReadBufferBytes = 64 * 1024;

WebResponse fetch(const QUrl& url, int timeoutMs, char* headers[], int headerCount)
{
    // Argument-less, so Qt reads none of ours as its own options.
    int qtArgc = 1;
    char name[] = "brimlo-web-get";
    char* qtArgv[] = {name, nullptr};
    QCoreApplication app(qtArgc, qtArgv);

    QNetworkRequest request(url);
    for (int i = 0; i + 1 < headerCount; i += 2)
        request.setRawHeader(headers[i], headers[i + 1]);
    request.setTransferTimeout(timeoutMs);
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(request);
    reply->setReadBufferSize(kReadBufferBytes);

    WebResponse response;
    // Room for the largest body up front: growing it step by step would copy it, and
    // for a moment hold it twice. Pages not written to cost nothing.
    response.body.reserve(WebGetFrame::maxBodyBytes + 1);
    const auto stopTooLarge = [&] {
        response.tooLarge = true;
        response.body.clear();
        reply->abort();
    };
    // An answer that says it is too large ends before its body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > WebGetFrame::maxBodyBytes)
            stopTooLarge();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        while (!response.tooLarge && reply->bytesAvailable() > 0) {
            // One byte past the limit is enough to know.
            const qint64 room = WebGetFrame::maxBodyBytes + 1 - response.body.size();
            response.body += reply->read(qMin(reply->bytesAvailable(), room));
            if (response.body.size() > WebGetFrame::maxBodyBytes)
                stopTooLarge();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &app, [&] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        response.failed = response.tooLarge || failedBelowHttp(reply->error(), status);
        if (!response.failed) {
            response.status = status;
            response.body += reply->readAll();
            response.tooLarge = response.body.size() > WebGetFrame::maxBodyBytes;
            response.failed = response.tooLarge;
        }
        if (response.failed)
            response.body.clear();
        app.quit();
    });
    app.exec();
    delete reply;
    return response;
}

int runChild(int argc, char* argv[])
{
    // brimlo --brimlo-web-get <time-out ms> <url> [<header name> <value>]...
    WebResponse response;
    bool ok = false;
    const int timeoutMs = argc >= 4 ? QByteArray(argv[2]).toInt(&ok) : 0;
    const QUrl url = argc >= 4 ? QUrl(QString::fromUtf8(argv[3]), QUrl::StrictMode) : QUrl();
    const int headerCount = argc - 4;
    bool safe =
        ok && timeoutMs > 0 && WebGetFrame::isFetchable(url) && headerCount >= 0 && headerCount % 2 == 0;
    for (int i = 4; safe && i + 1 < argc; i += 2)
        safe = WebGetFrame::isSafeHeader(argv[i], argv[i + 1]);
    if (safe)
        response = fetch(url, timeoutMs, argv + 4, headerCount);
    // The body goes as it is, not copied behind the header line.
    const bool written = writeAllToStdout(WebGetFrame::encodeHeader(response)) &&
                         (response.failed || writeAllToStdout(response.body));
    return written ? 0 : 1;
}

} // namespace

std::optional<int> runWebGetChildIfAsked(int argc, char* argv[])
{
    if (argc < 2 || std::strcmp(argv[1], WebGetFrame::childArgument) != 0)
        return std::nullopt;
    // Started through /proc/self/exe, it would show as "exe" in process lists.
    ::prctl(PR_SET_NAME, "brimlo-web-get");
    return runChild(argc, argv);
}
