#include "LoopbackServer.h"

#include "platform/web/WebGet.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// An upper bound for waiting, not an expected duration. It is longer than the 10000 ms most
// requests here are given, so a request can reach its own time-out before the test gives up.
constexpr int kHelperWaitMs = 30000;
const QByteArray kAccept = "application/vnd.github+json";

// A finished child keeps its /proc entry until its parent collects it, so this turning true shows
// that the helper was reaped as well as stopped.
bool helperGone(qint64 pid)
{
    return !QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

// Content-Length is taken from the real body, so a reply built here is consistent; cases that need
// a broken length write their head by hand.
QByteArray webReply(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Whatever\r\nContent-Type: application/json\r\n"
           "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// One request to its end, as a caller sees it.
struct Fetch {
    std::unique_ptr<WebGet> get = std::make_unique<WebGet>(webHelperPath());
    QList<WebResponse> delivered;
    qint64 pid = 0;

    explicit Fetch(const WebRequest& request)
    {
        // Connected before start, so no result can be missed. The lambda keeps this Fetch's
        // address, so the object must stay where it was built while a request is open.
        QObject::connect(get.get(), &WebGet::finished, get.get(),
                         [this](const WebResponse& response) { delivered << response; });
        get->start(request);
        // Copied at once, because the requester reports 0 again when the helper is gone. A 0 here
        // means that start launched no helper.
        pid = get->childPid();
    }

    bool waitDelivered() { return QTest::qWaitFor([&] { return !delivered.isEmpty(); }, kHelperWaitMs); }
};

WebRequest requestTo(const QString& url, int timeoutMs = 10000)
{
    return {QUrl(url), {{"Accept", kAccept}}, timeoutMs};
}

// The built helper run to its end, with its report and the most memory it held
// resident (its VmHWM at the end).
struct HelperRun {
    std::optional<WebResponse> report;
    qint64 peakResidentKb = 0;
    bool exitedCleanly = false;
};

HelperRun runHelper(const QString& url)
{
    QProcess probe;
    probe.start(binaryDir() + QStringLiteral("/tests/platform/peak_resident_probe"),
                {webHelperPath(), QStringLiteral("10000"), url});
    HelperRun run;
    if (!probe.waitForFinished(kHelperWaitMs))
        return run;
    run.report = WebGetFrame::decode(probe.readAllStandardOutput());
    run.exitedCleanly = probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
    const QList<QByteArray> lines = probe.readAllStandardError().trimmed().split('\n');
    const QList<QByteArray> peak = lines.last().split(' ');
    if (peak.size() == 2 && peak[0] == "peak-resident-kB")
        run.peakResidentKb = peak[1].toLongLong();
    return run;
}

} // namespace

// The helper's report is trusted only as a body followed by one well-formed closing
// line that counts it; a failure's body, passed on before the failure, is dropped.
TEST(WebGetFrame, DecodesOnlyOneWholeReport)
{
    const QByteArray big(WebGetFrame::maxBodyBytes, 'b');
    const QByteArray bigLength = QByteArray::number(big.size());
    const struct {
        const char* what;
        QByteArray output;
        std::optional<WebResponse> expected;
    } cases[] = {
        {"answer", "helloWEBGET 0 200 5\n", WebResponse{false, 200, "hello"}},
        {"error page", "{}WEBGET 0 404 2\n", WebResponse{false, 404, "{}"}},
        {"empty body", "WEBGET 0 204 0\n", WebResponse{false, 204, ""}},
        {"failure", "WEBGET 1 0 0\n", WebResponse{true, 0, ""}},
        {"failure partway", "hel\nWEBGET 1 0 4\n", WebResponse{true, 0, ""}},
        {"said to be over the limit", "WEBGET 2 0 0\n", WebResponse{true, 0, "", true}},
        {"over the limit after it", big + "WEBGET 2 0 " + bigLength + '\n', WebResponse{true, 0, "", true}},
        {"largest body", big + "WEBGET 0 200 " + bigLength + '\n', WebResponse{false, 200, big}},
        {"a body that holds a closing line", "WEBGET 0 200 0\nWEBGET 0 200 15\n",
         WebResponse{false, 200, "WEBGET 0 200 0\n"}},
        {"a body ending as a closing line starts", "xWEBGET WEBGET 0 200 8\n", WebResponse{false, 200, "xWEBGET "}},
        {"nothing", "", std::nullopt},
        {"a body without its line", "hello", std::nullopt},
        {"body shorter than said", "hellWEBGET 0 200 5\n", std::nullopt},
        {"body longer than said", "hello!WEBGET 0 200 5\n", std::nullopt},
        {"bytes after the line", "helloWEBGET 0 200 5\nx", std::nullopt},
        {"no line end", "WEBGET 0 200 0", std::nullopt},
        {"other magic", "WEBGOT 0 200 0\n", std::nullopt},
        {"no such outcome", "WEBGET 3 200 0\n", std::nullopt},
        {"status not a number", "WEBGET 0 2x0 0\n", std::nullopt},
        {"status too long", "WEBGET 0 2000 0\n", std::nullopt},
        {"negative length", "WEBGET 0 200 -1\n", std::nullopt},
        {"signed length", "WEBGET 0 200 +0\n", std::nullopt},
        {"length over the limit", big + "bWEBGET 0 200 " + QByteArray::number(big.size() + 1) + '\n', std::nullopt},
        {"field missing", "WEBGET 0 200\n", std::nullopt},
        {"field extra", "WEBGET 0 200 0 0\n", std::nullopt},
        {"double space", "WEBGET 0  200 0\n", std::nullopt},
        {"line too long", "WEBGET 0 200 " + QByteArray(70, '0') + "\n", std::nullopt},
        {"a shell's error instead", "sh: 1: brimlo-web-get: not found\n", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<WebResponse> decoded = WebGetFrame::decode(c.output);
        ASSERT_EQ(decoded.has_value(), c.expected.has_value()) << c.what;
        if (!decoded)
            continue;
        EXPECT_EQ(decoded->failed, c.expected->failed) << c.what;
        EXPECT_EQ(decoded->tooLarge, c.expected->tooLarge) << c.what;
        EXPECT_EQ(decoded->status, c.expected->status) << c.what;
        EXPECT_EQ(decoded->body, c.expected->body) << c.what;
        // What the helper writes reads back the same.
        const std::optional<WebResponse> again = WebGetFrame::decode(WebGetFrame::encode(*decoded));
        ASSERT_TRUE(again) << c.what;
        EXPECT_EQ(again->body, decoded->body) << c.what;
        EXPECT_EQ(again->tooLarge, decoded->tooLarge) << c.what;
    }
}

// Every way a request can end, against a real server, through the real helper; no
// helper outlives its request.
TEST(WebGet, ReportsEachOutcomeAndLeavesNoHelperBehind)
{
    const QByteArray atLimit(WebGetFrame::maxBodyBytes, 'a');
    const QByteArray overLimit(WebGetFrame::maxBodyBytes + 1, 'o');
    const QByteArray saysTooLarge = "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\nConnection: close\r\n\r\n";
    enum { Whole, Failed, TooLarge };
    const struct {
        const char* what;
        QByteArray reply;
        LoopbackServer::Mode mode;
        int timeoutMs;
        int outcome;
        int status;
        QByteArray body;
    } cases[] = {
        {"answer", webReply(200, R"({"tag_name":"v1"})"), LoopbackServer::Mode::ReplyAndClose, 10000, Whole, 200,
         R"({"tag_name":"v1"})"},
        {"not found keeps status and body", webReply(404, R"({"message":"Not Found"})"),
         LoopbackServer::Mode::ReplyAndClose, 10000, Whole, 404, R"({"message":"Not Found"})"},
        {"server error", webReply(503, "busy"), LoopbackServer::Mode::ReplyAndClose, 10000, Whole, 503, "busy"},
        {"body at the limit", webReply(200, atLimit), LoopbackServer::Mode::ReplyAndClose, 10000, Whole, 200, atLimit},
        {"body over the limit", webReply(200, overLimit), LoopbackServer::Mode::ReplyAndClose, 10000, TooLarge, 0,
         {}},
        {"endless body", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", LoopbackServer::Mode::Flood, 10000,
         TooLarge, 0, {}},
        {"says it is over the limit", saysTooLarge, LoopbackServer::Mode::Flood, 10000, TooLarge, 0, {}},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nshort",
         LoopbackServer::Mode::ReplyAndClose, 10000, Failed, 0, {}},
        {"not HTTP at all", "SSH-2.0-OpenSSH_9.2\r\n", LoopbackServer::Mode::ReplyAndClose, 10000, Failed, 0, {}},
        {"never answers", {}, LoopbackServer::Mode::Silent, 1000, Failed, 0, {}},
    };
    LoopbackServer server;
    for (const auto& c : cases) {
        server.setReply(c.reply, c.mode);
        Fetch fetch(requestTo(QStringLiteral("http://127.0.0.1:%1/api/latest").arg(server.port()), c.timeoutMs));
        ASSERT_GT(fetch.pid, 0) << c.what;
        ASSERT_TRUE(fetch.waitDelivered()) << c.what;
        ASSERT_EQ(fetch.delivered.size(), 1) << c.what;
        const WebResponse& got = fetch.delivered[0];
        EXPECT_EQ(got.failed, c.outcome != Whole) << c.what;
        EXPECT_EQ(got.tooLarge, c.outcome == TooLarge) << c.what;
        if (c.outcome == Whole) {
            EXPECT_EQ(got.status, c.status) << c.what;
            EXPECT_EQ(got.body, c.body) << c.what;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return helperGone(fetch.pid); }, kHelperWaitMs)) << c.what;
        EXPECT_EQ(fetch.get->childPid(), 0) << c.what;
    }
    const QByteArray request = server.lastRequest();
    EXPECT_TRUE(request.startsWith("GET /api/latest HTTP/1.1\r\n")) << request.data();
    EXPECT_TRUE(request.contains("\r\nAccept: " + kAccept + "\r\n")) << request.data();

    // Nobody listening.
    Fetch refused(requestTo(QStringLiteral("http://127.0.0.1:%1/").arg(unusedLoopbackPort())));
    ASSERT_TRUE(refused.waitDelivered());
    EXPECT_TRUE(refused.delivered[0].failed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return helperGone(refused.pid); }, kHelperWaitMs));
}

// The helper passes the body on as it comes and holds no more of it than a piece:
// whether an answer runs to the limit or far past it, it costs the helper about
// what a small answer does. (How little that is in all is measured by
// bench/update/web_get_rss.py.)
TEST(WebGet, TheHelperHoldsAPieceOfTheBodyNotTheBody)
{
    LoopbackServer server;
    server.setReply(webReply(200, R"({"tag_name":"v1"})"));
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(server.port());
    const HelperRun small = runHelper(url);
    ASSERT_TRUE(small.report);
    EXPECT_FALSE(small.report->failed);
    ASSERT_GT(small.peakResidentKb, 0);
    const QByteArray atLimit(WebGetFrame::maxBodyBytes, 'a');
    const struct {
        const char* what;
        QByteArray reply;
        LoopbackServer::Mode mode;
        bool tooLarge;
    } answers[] = {
        {"at the limit", webReply(200, atLimit), LoopbackServer::Mode::ReplyAndClose, false},
        {"endless, without a length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", LoopbackServer::Mode::Flood,
         true},
        {"saying 1 GiB", "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\nConnection: close\r\n\r\n",
         LoopbackServer::Mode::Flood, true},
    };
    for (const auto& a : answers) {
        server.setReply(a.reply, a.mode);
        const HelperRun run = runHelper(url);
        EXPECT_TRUE(run.exitedCleanly) << a.what;
        ASSERT_TRUE(run.report) << a.what;
        EXPECT_EQ(run.report->failed, a.tooLarge) << a.what;
        EXPECT_EQ(run.report->tooLarge, a.tooLarge) << a.what;
        if (!a.tooLarge) {
            EXPECT_EQ(run.report->body, atLimit) << a.what;
        }
#if !defined(__SANITIZE_ADDRESS__)
        // Half the limit over the small answer: holding the body took the limit and
        // more (sanitizers keep freed memory a while, so the bound holds without them).
        const qint64 slackKb = WebGetFrame::maxBodyBytes / 1024 / 2;
        EXPECT_LE(run.peakResidentKb, small.peakResidentKb + slackKb)
            << a.what << ": " << run.peakResidentKb << " kB against " << small.peakResidentKb << " kB";
#endif
    }
}

// What the helper passes on before its closing line is the server's: a report counts
// only from a helper that exited by itself with status 0, and never past the limit.
// (Helpers written in shell, as the one way to end a helper just after such a line.)
TEST(WebGet, TrustsTheReportOnlyOfAHelperThatEndedWell)
{
    const QByteArray report = "helloWEBGET 0 200 5\n";
    const struct {
        const char* what;
        QByteArray script;
        bool failed;
    } helpers[] = {
        {"exits 0", "printf '" + report + "'", false},
        {"exits 3", "printf '" + report + "'; exit 3", true},
        {"killed", "printf '" + report + "'; kill -9 $$", true},
        {"writes past the limit", "head -c 4194305 /dev/zero; printf 'WEBGET 1 0 4194305\\n'", true},
    };
    QTemporaryDir dir;
    for (const auto& h : helpers) {
        const QString path = dir.filePath(QString::fromLatin1(h.what).replace(u' ', u'-'));
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n" + h.script + "\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        WebGet get(path);
        QList<WebResponse> delivered;
        QObject::connect(&get, &WebGet::finished, &get, [&](const WebResponse& r) { delivered << r; });
        get.start(requestTo(QStringLiteral("http://127.0.0.1:9/")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !delivered.isEmpty(); }, kHelperWaitMs)) << h.what;
        EXPECT_EQ(delivered[0].failed, h.failed) << h.what;
        EXPECT_EQ(delivered[0].body, h.failed ? QByteArray() : QByteArray("hello")) << h.what;
    }
}

// Only web addresses are fetched, and a header cannot carry another one in: such a
// request fails before any helper starts or any connection is made.
TEST(WebGet, RefusesWhatIsNotAWebRequestWithoutTouchingTheNetwork)
{
    LoopbackServer server;
    // If a refused request did get through, it would be delivered as a success with a body, which
    // the checks below would catch.
    server.setReply(webReply(200, "secret"));
    const QString port = QString::number(server.port());
    const struct {
        const char* what;
        // The header and time-out cases use a valid address on the running server, so the address
        // cannot be what gets them refused.
        WebRequest request;
    } cases[] = {
        {"ftp", requestTo(QStringLiteral("ftp://127.0.0.1:%1/").arg(port))},
        {"file", requestTo(QStringLiteral("file:///etc/passwd"))},
        {"javascript", requestTo(QStringLiteral("javascript:alert(1)"))},
        {"no host", requestTo(QStringLiteral("http:///path"))},
        {"relative", requestTo(QStringLiteral("/releases/latest"))},
        {"empty", requestTo(QString())},
        {"line break in a value",
         {QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), {{"Accept", "a\r\nX-Injected: 1"}}, 10000}},
        {"colon in a name", {QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), {{"X-A: b", "c"}}, 10000}},
        {"empty name", {QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), {{"", "c"}}, 10000}},
        {"no time-out", {QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), {}, 0}},
    };
    for (const auto& c : cases) {
        Fetch fetch(c.request);
        EXPECT_EQ(fetch.pid, 0) << c.what;
        // Even an immediate refusal is reported later, from the event loop, so a caller is not
        // called back while still inside start.
        EXPECT_TRUE(fetch.delivered.isEmpty()) << c.what << ": delivered from within start()";
        ASSERT_TRUE(fetch.waitDelivered()) << c.what;
        EXPECT_TRUE(fetch.delivered[0].failed) << c.what;
        EXPECT_TRUE(fetch.delivered[0].body.isEmpty()) << c.what;
    }
    EXPECT_EQ(server.connections(), 0);
}

// A caller that goes away takes its request along: the helper is killed and
// nothing arrives afterwards.
TEST(WebGet, DestroyingTheRequesterKillsTheHelperAndDeliversNothing)
{
    LoopbackServer server;
    server.setReply({}, LoopbackServer::Mode::Silent);
    // The request's own 60000 ms are longer than the 30000 ms spent waiting for the helper to go,
    // so a time-out cannot pass for the kill.
    Fetch fetch(requestTo(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()), 60000));
    ASSERT_GT(fetch.pid, 0);
    int afterwards = 0;
    QObject observer;
    QObject::connect(fetch.get.get(), &WebGet::finished, &observer, [&] { ++afterwards; });
    // The helper is mid-request: connected and waiting for the answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections() == 1; }, kHelperWaitMs));
    // The process id was copied into fetch, so it can still be watched once the requester is
    // destroyed.
    fetch.get.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return helperGone(fetch.pid); }, kHelperWaitMs));
    // Checked after the wait above, which ran the event loop and would have let a late delivery
    // through.
    EXPECT_EQ(afterwards, 0);
    EXPECT_TRUE(fetch.delivered.isEmpty());
}

// A server that keeps the body coming one byte at a time never trips the idle
// time-out; the guard ends the request and the helper anyway.
TEST(WebGet, AHelperPastItsGuardIsKilled)
{
    LoopbackServer server;
    // A short head (the time-out runs until it is complete), then a body without end.
    server.setReply("HTTP/1.1 200\r\n\r\n", LoopbackServer::Mode::Trickle);
    // The guard has to act within the 30 seconds that waitDelivered allows, although bytes keep
    // arriving the whole time.
    Fetch fetch(requestTo(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()), 6000));
    ASSERT_GT(fetch.pid, 0);
    ASSERT_TRUE(fetch.waitDelivered());
    EXPECT_TRUE(fetch.delivered[0].failed);
    EXPECT_TRUE(QTest::qWaitFor([&] { return helperGone(fetch.pid); }, kHelperWaitMs));
    // Lets the server's trickle end before it is destroyed.
    server.setReply({});
}

// The helper is a program of its own, named so in process lists, that loads Qt Core
// and Qt Network and none of the app's Gui, Widgets or D-Bus.
TEST(WebGet, TheHelperIsASmallProgramOfItsOwn)
{
    LoopbackServer server;
    server.setReply({}, LoopbackServer::Mode::Silent);
    QProcess helper;
    helper.start(webHelperPath(), {QStringLiteral("10000"), QStringLiteral("http://127.0.0.1:%1/x").arg(server.port()),
                                   QStringLiteral("Accept"), QString::fromLatin1(kAccept)});
    ASSERT_TRUE(helper.waitForStarted(kHelperWaitMs)) << helper.errorString().toStdString();
    // Mid-request, with everything it loads for one loaded.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections() == 1; }, kHelperWaitMs));
    const QString proc = QStringLiteral("/proc/%1/").arg(helper.processId());
    QFile comm(proc + QStringLiteral("comm"));
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(comm.readAll().trimmed(), "brimlo-web-get");
    QFile maps(proc + QStringLiteral("maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    QSet<QByteArray> qtLibraries;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype at = line.indexOf("/libQt6");
        if (at >= 0)
            qtLibraries.insert(line.mid(at + 1, line.indexOf(".so", at) - at - 1));
    }
    EXPECT_EQ(qtLibraries, (QSet<QByteArray>{"libQt6Core", "libQt6Network"}))
        << QList<QByteArray>(qtLibraries.begin(), qtLibraries.end()).join(' ').data();
    helper.kill();
    helper.waitForFinished(kHelperWaitMs);

    // And it answers by itself, as the app starts it.
    server.setReply(webReply(200, "from the feed"));
    helper.start(webHelperPath(), {QStringLiteral("10000"), QStringLiteral("http://127.0.0.1:%1/x").arg(server.port())});
    ASSERT_TRUE(helper.waitForFinished(kHelperWaitMs)) << helper.errorString().toStdString();
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 0);
    const std::optional<WebResponse> got = WebGetFrame::decode(helper.readAllStandardOutput());
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->failed);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "from the feed");
}
