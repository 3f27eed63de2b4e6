/*
 * Drives UpdateChecker against a server on the loopback interface and compares the alerts it
 * raises with the expected ones. A Harness gives the checker a temporary application folder, the
 * server's port and a presenter that records alerts and answers them at once, so no dialog blocks
 * a test. Its check() starts one run and waits for checkFinished. The server's reply has to be set
 * before that call, and the feed cases build a new Harness for each run, so recorded alerts don't
 * carry over.
 */
#include "LoopbackServer.h"

#include "platform/web/WebGet.h"
#include "platform/widgets/Alert.h"
#include "support/TestPaths.h"
#include "update/UpdateChecker.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>

namespace {

// An upper bound for waiting, not a delay. It must stay well above the checker's own time-out, or
// the test with the silent server would give up first.
constexpr int kWaitMs = 20000;
const QString owner = QStringLiteral("harrowfen");

// Answers every alert with the same button and keeps what it was shown.
class RecordingAlerts : public AlertPresenter {
public:
    explicit RecordingAlerts(QList<AlertContent>& shown, int answer) : shown_(shown), answer_(answer) {}
    int runModal(const AlertContent& alert) override
    {
        shown_ << alert;
        // The chosen button's index in the alert's list: for Download and Later, 0 downloads and 1
        // declines.
        return answer_;
    }

private:
    // Belongs to the test, which reads it while the checker owns this presenter. The list has to
    // outlive the presenter.
    QList<AlertContent>& shown_;
    int answer_;
};

// Content-Length comes from the body, so an empty body still makes a complete reply of length 0.
// The reason phrase is the same for each status; only the number tells a 200 from a 404.
QByteArray httpReply(int status, const QByteArray& body)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Whatever\r\nContent-Type: application/json\r\n"
           "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// The tag goes in twice and unescaped: v1.3.0 becomes the tag_name and also the end of html_url. A
// tag with quotes or backslashes would break the JSON.
QByteArray release(const char* tag)
{
    return QByteArray(R"({"tag_name":")") + tag + R"(","html_url":"https://example.test/brimlo/releases/)" + tag +
           R"(","draft":false})";
}

// The state of the installed version: a string in Info.plist, no Info.plist at all, or the version
// key holding an integer.
enum class Installed { Text, Missing, NotText };

// An application folder whose Info.plist names the running version.
void writeBundle(const QString& bundle, Installed kind, const QString& version)
{
    QDir().mkpath(bundle + QStringLiteral("/Contents"));
    if (kind == Installed::Missing)
        return;
    const QString value = kind == Installed::Text ? QStringLiteral("<string>%1</string>").arg(version)
                                                  : QStringLiteral("<integer>3</integer>");
    QFile plist(bundle + QStringLiteral("/Contents/Info.plist"));
    // ASSERT_TRUE compiles only in a function returning void, so this code can't simply move into
    // the constructor of Harness.
    ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
    plist.write(QStringLiteral("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                               "<key>CFBundleIdentifier</key><string>com.brimlo.app</string>"
                               "<key>CFBundleShortVersionString</key>%1</dict></plist>")
                    .arg(value)
                    .toUtf8());
}

// Members are destroyed from last to first, so the checker and its presenter go while the list
// they refer to and the folder still exist. Keep checker declared last.
struct Harness {
    QTemporaryDir dir;
    QList<AlertContent> shown;
    std::unique_ptr<UpdateChecker> checker;

    // The default answer, 1, means Later on an update alert, so a plain check doesn't go on to
    // open the release page.
    Harness(quint16 port, Installed kind = Installed::Text, const QString& version = QStringLiteral("1.2"),
            int answer = 1)
    {
        const QString bundle = dir.filePath(QStringLiteral("Brimlo.app"));
        writeBundle(bundle, kind, version);
        addWebHelper(bundle);
        checker = std::make_unique<UpdateChecker>(
            UpdateChecker::Config{QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(port)), owner, bundle},
            std::make_unique<RecordingAlerts>(shown, answer));
    }

    // Runs one check to its end, alerts included.
    bool check(bool showIfUpToDate)
    {
        // wait() counts only signals that arrive after it is called, so the check must finish from
        // the event loop and not inside checkForUpdates. False means that no finish came within
        // kWaitMs.
        QSignalSpy finished(checker.get(), &UpdateChecker::checkFinished);
        checker->checkForUpdates(showIfUpToDate);
        return finished.wait(kWaitMs);
    }
};

struct Expected {
    const char* message;
    const char* informative;
    QStringList buttons;
};

// Without an expected alert none may have been shown; with one, exactly one must have been,
// matching in both texts and in the order of its buttons.
void expectAlerts(const QList<AlertContent>& shown, const std::optional<Expected>& expected, const char* what)
{
    if (!expected) {
        EXPECT_TRUE(shown.isEmpty()) << what << ": unexpected \"" << shown.value(0).messageText.toStdString() << '"';
        return;
    }
    // Stops here on a wrong count, since the lines below index the first element.
    ASSERT_EQ(shown.size(), 1) << what;
    EXPECT_EQ(shown[0].messageText, QString::fromUtf8(expected->message)) << what;
    EXPECT_EQ(shown[0].informativeText, QString::fromUtf8(expected->informative)) << what;
    EXPECT_EQ(shown[0].buttons, expected->buttons) << what;
}

const QStringList downloadLater = {QStringLiteral("Download"), QStringLiteral("Later")};
const QStringList okOnly = {QStringLiteral("OK")};
// One text for every failure of the feed, whether the connection was refused, the status was 403
// or the JSON was malformed. It copies okOnly, which must therefore be defined above it.
const Expected networkError{"Update Check Failed",
                            "Could not reach GitHub. Check your internet connection and try again.", okOnly};

// Records the addresses the desktop was asked to open, per scheme.
class OpenedAddresses : public QObject {
    Q_OBJECT
public:
    // Covers schemes that the checker has to refuse as well. Without a handler here, such an
    // address would go to the real desktop and be missing from the count.
    static inline const QStringList schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                               QStringLiteral("file"), QStringLiteral("mailto"),
                                               QStringLiteral("javascript"), QStringLiteral("ftp")};
    OpenedAddresses()
    {
        for (const QString& scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    // Handlers are registered for the whole process, so each instance clears its own before the
    // next case sets new ones.
    ~OpenedAddresses() override
    {
        for (const QString& scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QList<QUrl> urls;

public Q_SLOTS:
    // Called through its name, given as a string to setUrlHandler, so it must stay a slot with
    // this name and parameter.
    void open(const QUrl& url) { urls << url; }
};

} // namespace

// Every outcome of the feed, both as the silent launch check and as the menu command.
TEST(UpdateChecker, AnnouncesWhatEachFeedAnswerCallsFor)
{
    struct Case {
        const char* what;
        QByteArray reply;
        Installed installed;
        const char* version;
        std::optional<Expected> silent;   // the launch check
        std::optional<Expected> reported; // "Check for Updates…"
    };
    const Expected newer{"Brimlo 1.3.0 is Available",
                         "You have version 1.2.9. Would you like to download the update?", downloadLater};
    const Expected upToDate{"You're Up to Date", "Brimlo 1.2 is the latest version.", okOnly};
    // Versions are expected to compare number by number: 1.10 is newer than 1.9, though it sorts
    // lower as text, and 1.2.0 is newer than 1.2. With no Info.plist, v0.1 is announced with an
    // empty running version; with a version that isn't text, v0 counts as up to date.
    const Case cases[] = {
        {"newer", httpReply(200, release("v1.3.0")), Installed::Text, "1.2.9", newer, newer},
        {"equal", httpReply(200, release("v1.2")), Installed::Text, "1.2", std::nullopt, upToDate},
        {"older", httpReply(200, release("v1.1.9")), Installed::Text, "1.2", std::nullopt, upToDate},
        {"1.10 after 1.9", httpReply(200, release("v1.10")), Installed::Text, "1.9",
         Expected{"Brimlo 1.10 is Available", "You have version 1.9. Would you like to download the update?",
                  downloadLater},
         std::nullopt},
        {"1.2.0 after 1.2", httpReply(200, release("1.2.0")), Installed::Text, "1.2",
         Expected{"Brimlo 1.2.0 is Available", "You have version 1.2. Would you like to download the update?",
                  downloadLater},
         std::nullopt},
        {"every leading v goes", httpReply(200, release("vv2")), Installed::Text, "1.2",
         Expected{"Brimlo 2 is Available", "You have version 1.2. Would you like to download the update?",
                  downloadLater},
         std::nullopt},
        {"no running version", httpReply(200, release("v0.1")), Installed::Missing, "",
         Expected{"Brimlo 0.1 is Available", "You have version . Would you like to download the update?",
                  downloadLater},
         std::nullopt},
        {"running version not text", httpReply(200, release("v0")), Installed::NotText, "", std::nullopt,
         Expected{"You're Up to Date", "Brimlo 0 is the latest version.", okOnly}},
        {"rate limited", httpReply(403, R"({"message":"API rate limit exceeded"})"), Installed::Text, "1.2",
         std::nullopt, networkError},
        {"no release", httpReply(404, R"({"message":"Not Found"})"), Installed::Text, "1.2", std::nullopt,
         networkError},
        {"created is not OK", httpReply(201, release("v9")), Installed::Text, "1.2", std::nullopt, networkError},
        {"malformed JSON", httpReply(200, R"({"tag_name":"v9",)"), Installed::Text, "1.2", std::nullopt,
         networkError},
        {"no html_url", httpReply(200, R"({"tag_name":"v9"})"), Installed::Text, "1.2", std::nullopt, networkError},
        {"tag not text", httpReply(200, R"({"tag_name":9,"html_url":"https://example.test/r"})"), Installed::Text,
         "1.2", std::nullopt, networkError},
        {"empty body", httpReply(200, ""), Installed::Text, "1.2", std::nullopt, networkError},
        {"not HTTP at all", "SSH-2.0-OpenSSH_9.2\r\n", Installed::Text, "1.2", std::nullopt, networkError},
    };
    LoopbackServer server;
    for (const Case& c : cases) {
        server.setReply(c.reply);
        // The table's "1.10 after 1.9" and similar rows name only the launch check's
        // result; the menu command announces the same newer release.
        const std::optional<Expected> reported = c.reported ? c.reported : c.silent;
        for (const bool showIfUpToDate : {false, true}) {
            Harness h(server.port(), c.installed, QString::fromUtf8(c.version));
            ASSERT_TRUE(h.check(showIfUpToDate)) << c.what;
            const std::string what = std::string(c.what) + (showIfUpToDate ? " (menu)" : " (launch)");
            expectAlerts(h.shown, showIfUpToDate ? reported : c.silent, what.c_str());
        }
    }
    // Read after the loop, so this is the request of the last run. The base address ends in /api,
    // and the checker adds the owner and the rest of the path.
    const QByteArray request = server.lastRequest();
    EXPECT_TRUE(request.startsWith("GET /api/repos/harrowfen/brimlo/releases/latest HTTP/1.1\r\n")) << request.data();
    EXPECT_TRUE(request.contains("\r\nAccept: application/vnd.github+json\r\n")) << request.data();
}

// Nobody listens, the application folder lacks its web helper, or nothing makes an
// address: silent at launch; the menu command reports the failure, except for an
// address that cannot be made at all.
TEST(UpdateChecker, FailsQuietlyAtLaunchWithoutANetwork)
{
    for (const bool showIfUpToDate : {false, true}) {
        Harness h(unusedLoopbackPort());
        ASSERT_TRUE(h.check(showIfUpToDate));
        expectAlerts(h.shown, showIfUpToDate ? std::optional(networkError) : std::nullopt, "refused");
    }
    LoopbackServer server;
    server.setReply(httpReply(200, release("v9")));
    for (const bool showIfUpToDate : {false, true}) {
        Harness h(server.port());
        // The helper in this folder is a link made by addWebHelper, so removing it leaves the
        // built program in place.
        ASSERT_TRUE(QFile::remove(h.dir.filePath(QStringLiteral("Brimlo.app/Contents/MacOS/brimlo-web-get"))));
        ASSERT_TRUE(h.check(showIfUpToDate));
        expectAlerts(h.shown, showIfUpToDate ? std::optional(networkError) : std::nullopt, "no helper");
    }
    // A newer release was on offer, yet nothing connected: without its helper the checker doesn't
    // fetch by another way.
    EXPECT_EQ(server.connections(), 0);
    QList<AlertContent> shown;
    UpdateChecker noAddress({QUrl(QStringLiteral("http://127.0.0.1:1/")), QString(), QString()},
                            std::make_unique<RecordingAlerts>(shown, 0));
    EXPECT_FALSE(noAddress.requestAddress().isValid());
    QSignalSpy finished(&noAddress, &UpdateChecker::checkFinished);
    noAddress.checkForUpdates(true);
    // No finish is expected when there is no address, so this wait runs its full 500 ms. That is
    // also why the test doesn't use Harness::check, which expects a finish.
    EXPECT_FALSE(finished.wait(500));
    EXPECT_TRUE(shown.isEmpty());
}

// A feed that accepts the request and never answers: the check gives up after its
// 8 s time-out while the UI thread goes on; two checks run side by side.
TEST(UpdateChecker, TimesOutWithoutHoldingUpTheUiThread)
{
    LoopbackServer server;
    server.setReply({}, LoopbackServer::Mode::Silent);
    Harness launch(server.port());
    Harness menu(server.port());
    QSignalSpy launchDone(launch.checker.get(), &UpdateChecker::checkFinished);
    QSignalSpy menuDone(menu.checker.get(), &UpdateChecker::checkFinished);
    int ticks = 0;
    QTimer ui;
    QObject::connect(&ui, &QTimer::timeout, [&] { ++ticks; });
    ui.start(50);

    QElapsedTimer clock;
    clock.start();
    launch.checker->checkForUpdates(false);
    menu.checker->checkForUpdates(true);
    // Both calls have returned with the launch check still open, so starting a check doesn't wait
    // for its outcome.
    EXPECT_TRUE(launchDone.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return launchDone.size() == 1 && menuDone.size() == 1; }, kWaitMs));
    // The bounds scale with the time-out. For 8000 ms, a finish before 7500 ms fails, and a run of
    // 8000 ms needs 80 of the 160 ticks that a 50 ms timer could make, which leaves room for a
    // busy machine.
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, UpdateChecker::timeoutMs - 500);
    // The timer kept firing the whole time: nothing waited on the request.
    EXPECT_GE(ticks, int(elapsed / 50 / 2));
    expectAlerts(launch.shown, std::nullopt, "launch");
    expectAlerts(menu.shown, networkError, "menu");
}

// A checker that goes away takes its check along: the request's helper process is
// killed, and no alert or finish follows.
TEST(UpdateChecker, ACheckerDestroyedMidCheckLeavesNothingRunning)
{
    LoopbackServer server;
    server.setReply({}, LoopbackServer::Mode::Silent);
    auto h = std::make_unique<Harness>(server.port());
    int finished = 0;
    QObject observer;
    QObject::connect(h->checker.get(), &UpdateChecker::checkFinished, &observer, [&] { ++finished; });
    h->checker->checkForUpdates(true);
    // Relies on the request being a child object of the checker and existing as soon as
    // checkForUpdates returns. The QPointer turns null when the request is deleted.
    const QPointer<WebGet> get = h->checker->findChild<WebGet*>();
    ASSERT_TRUE(get);
    // Kept as a number because the request object is gone by the time the process is looked up.
    const qint64 pid = get->childPid();
    ASSERT_GT(pid, 0);
    // Waits until the helper has connected, so that the checker is destroyed in the middle of a
    // request and not before it began.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections() == 1; }, kWaitMs));
    // Stays valid below, because only the checker is reset while the Harness and its list live on.
    const QList<AlertContent>& shown = h->shown;
    h->checker.reset();
    EXPECT_FALSE(get) << "the request outlived its checker";
    // The entry in /proc disappears only once the process has ended and been reaped, so a zombie
    // would fail here too.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }, kWaitMs));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(finished, 0);
}

// "Download" opens the release page, and only a web page: the address comes from a
// document on the network.
TEST(UpdateChecker, DownloadOpensOnlyWebPages)
{
    struct Case {
        const char* htmlUrl;
        bool opened;
    };
    const Case cases[] = {
        {"https://github.com/harrowfen/brimlo/releases/tag/v9.0", true},
        {"http://mirror.example.test/brimlo/9.0", true},
        {"HTTPS://example.test/upper", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.test", false},
        {"ftp://example.test/brimlo.tar", false},
        {"https://", false},
        {"not an address at all", false},
        {"", false},
    };
    LoopbackServer server;
    for (const Case& c : cases) {
        const QByteArray body = QByteArray(R"({"tag_name":"v9.0","html_url":")") + c.htmlUrl + R"("})";
        server.setReply(httpReply(200, body));
        for (const int answer : {0, 1}) { // "Download", "Later"
            // Set up before the check starts and torn down after the harness, so no address can
            // slip past to the desktop.
            OpenedAddresses opened;
            Harness h(server.port(), Installed::Text, QStringLiteral("1.2"), answer);
            ASSERT_TRUE(h.check(false));
            // The alert is due whatever the address is. A refused address shows only in what
            // follows: choosing Download opens nothing.
            ASSERT_EQ(h.shown.size(), 1) << c.htmlUrl;
            const bool expectOpened = c.opened && answer == 0;
            ASSERT_EQ(opened.urls.size(), expectOpened ? 1 : 0) << c.htmlUrl << " answer " << answer;
            if (expectOpened) {
                EXPECT_EQ(opened.urls[0], QUrl(QString::fromUtf8(c.htmlUrl)));
            }
        }
    }
}

#include "UpdateCheckerTest.moc"
