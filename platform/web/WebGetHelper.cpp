// brimlo-web-get <time-out ms> <url> [<header name> <value>]...
//
// The web helper: makes one GET and reports it on its standard output as WebGetFrame
// describes, the body passed on as it arrives. Only Qt Core and Qt Network are
// linked, so the TLS libraries and the HTTP code are loaded here, in a process that
// lives for one request, and never in the app that starts it.
#include "platform/web/WebGetFrame.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cerrno>

#include <malloc.h>
#include <unistd.h>

namespace {

bool writeAllToStdout(const char* bytes, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes + done, size_t(size - done));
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
    const int code = int(error);
    return (code > 0 && code < 200) || (code >= 300 && code < 400);
}

// How much of the body Qt may hold unread, and how much is passed on at a time: past
// it, Qt stops reading the socket until this side has taken what waits (its default
// holds everything that arrives). Writing blocks while the app has not read the last
// piece, so this bounds the helper's memory however fast or long the answer is.
constexpr qint64 kPieceBytes = 64 * 1024;

struct Outcome {
    WebResponse response; // the body is never held here: it has been written
    qsizetype written = 0;
    bool writeFailed = false;
};

Outcome fetch(const QUrl& url, int timeoutMs, char* headers[], int headerCount)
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
    reply->setReadBufferSize(kPieceBytes);

    Outcome outcome;
    bool stopped = false;
    const auto stop = [&](bool tooLarge) {
        stopped = true;
        outcome.response.tooLarge = tooLarge;
        outcome.writeFailed = !tooLarge;
        reply->abort();
    };
    // An answer that says it is too large ends before its body is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > WebGetFrame::maxBodyBytes)
            stop(true);
    });
    static char piece[kPieceBytes];
    const auto passOn = [&] {
        while (!stopped && reply->bytesAvailable() > 0) {
            // One byte past the limit is enough to know, and is not passed on.
            const qint64 room = WebGetFrame::maxBodyBytes - outcome.written;
            const qint64 n = reply->read(piece, qMin(kPieceBytes, room + 1));
            if (n <= 0)
                break;
            if (n > room)
                stop(true);
            else if (!writeAllToStdout(piece, n))
                stop(false);
            else
                outcome.written += n;
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, passOn);
    QObject::connect(reply, &QNetworkReply::finished, &app, [&] {
        passOn();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        outcome.response.failed = stopped || failedBelowHttp(reply->error(), status);
        if (!outcome.response.failed)
            outcome.response.status = status;
        app.quit();
    });
    app.exec();
    delete reply;
    return outcome;
}

} // namespace

int main(int argc, char* argv[])
{
    // One heap for both threads: Qt's HTTP thread allocates the pieces this thread
    // frees, and a heap of its own would keep spare pages of its own.
    ::mallopt(M_ARENA_MAX, 1);
    bool ok = false;
    const int timeoutMs = argc >= 3 ? QByteArray(argv[1]).toInt(&ok) : 0;
    const QUrl url = argc >= 3 ? QUrl(QString::fromUtf8(argv[2]), QUrl::StrictMode) : QUrl();
    const int headerCount = argc - 3;
    bool safe =
        ok && timeoutMs > 0 && WebGetFrame::isFetchable(url) && headerCount >= 0 && headerCount % 2 == 0;
    for (int i = 3; safe && i + 1 < argc; i += 2)
        safe = WebGetFrame::isSafeHeader(argv[i], argv[i + 1]);
    Outcome outcome;
    if (safe)
        outcome = fetch(url, timeoutMs, argv + 3, headerCount);
    if (outcome.writeFailed)
        return 1;
    const QByteArray end = WebGetFrame::encodeEnd(outcome.response, outcome.written);
    return writeAllToStdout(end.constData(), end.size()) ? 0 : 1;
}
