#include "panel/terminal/TerminalStatusItem.h"
#include "platform/terminal/TerminalText.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Reads what the item wrote, running the event loop meanwhile.
QByteArray readWhile(int fd, int timeoutMs, const std::function<bool(const QByteArray&)>& more)
{
    QByteArray got;
    QDeadlineTimer deadline(timeoutMs);
    while (more(got) && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) == 1) {
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, n);
        }
    }
    return got;
}

QByteArray readUntil(int fd, const QByteArray& needle, int timeoutMs = 5000)
{
    return readWhile(fd, timeoutMs, [&](const QByteArray& got) { return !got.contains(needle); });
}

// Everything written within a short while; for checking that nothing was.
QByteArray readQuiet(int fd, int ms = 150)
{
    return readWhile(fd, ms, [](const QByteArray&) { return true; });
}

void writeAll(int fd, const QByteArray& bytes)
{
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
}

bool sameModes(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A real pseudo-terminal; the test holds the master side as the user's terminal would.
class TerminalItemOnPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        winsize size{};
        size.ws_col = 40;
        size.ws_row = 24;
        ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, &size), 0);
        // The master then reads exactly the bytes the item wrote (no "\n" to "\r\n").
        ASSERT_EQ(::tcgetattr(slave, &original), 0);
        original.c_oflag &= ~tcflag_t(OPOST);
        ASSERT_EQ(::tcsetattr(slave, TCSANOW, &original), 0);
        item = std::make_unique<TerminalStatusItem>(slave, slave);
    }
    void TearDown() override
    {
        item.reset();
        ::close(slave);
        ::close(master);
    }

    void resize(unsigned short columns)
    {
        winsize size{};
        size.ws_col = columns;
        size.ws_row = 24;
        ASSERT_EQ(::ioctl(master, TIOCSWINSZ, &size), 0);
        ::raise(SIGWINCH);
    }

    // Plays PanelManager's part: a right click attaches a fresh menu and clicks.
    void actAsOwner()
    {
        QObject::connect(item.get(), &StatusItem::action, item.get(), [this] {
            if (item->currentEvent() != StatusRequest::ContextMenu)
                return;
            auto* menu = new QMenu;
            menu->addAction(QStringLiteral("CPU  12.5%"))->setEnabled(false);
            menu->addAction(QStringLiteral("Power  7 W"))->setEnabled(false);
            if (item->menuItemsCanBeChosen()) {
                menu->addSeparator();
                menu->addAction(QStringLiteral("Open Brimlo"));
                menu->addAction(QStringLiteral("Quit Brimlo"));
            }
            menus.append(menu);
            item->setMenu(menu);
            item->performClick();
        });
        QObject::connect(item.get(), &StatusItem::menuClosed, item.get(), [this] { item->setMenu(nullptr); });
    }

    int master = -1;
    int slave = -1;
    termios original{};
    std::unique_ptr<TerminalStatusItem> item;
    QList<QMenu*> menus;

public:
    ~TerminalItemOnPty() override { qDeleteAll(menus); }
};

TEST_F(TerminalItemOnPty, ErrorTextGoesAboveTheStatusLine)
{
    item.reset(); // one item owns the terminal at a time
    auto shared = std::make_unique<TerminalStatusItem>(slave, slave, slave);
    shared->setTitle(QStringLiteral("Brimlo"));
    EXPECT_EQ(readUntil(master, "\x1b[K"), QByteArray("\rBrimlo\x1b[K"));
    shared->setErrorText(QStringLiteral("brimlo-server: invalid interval"));
    EXPECT_EQ(readUntil(master, "Brimlo\x1b[K"), QByteArray("\r\x1b[Kbrimlo-server: invalid interval\r\n\rBrimlo\x1b[K"));
    item = std::move(shared);
    readQuiet(master);
}

// An alert: a line of its own above the status line, with the bell when asked.
TEST_F(TerminalItemOnPty, NoticesGoAboveTheStatusLineWithTheBell)
{
    item->setTitle(QStringLiteral("CPU 5%"));
    EXPECT_EQ(readUntil(master, "\x1b[K"), QByteArray("\rCPU 5%\x1b[K"));
    item->printNotice(QStringLiteral("Brimlo alert: CPU is hot"), true);
    EXPECT_EQ(readUntil(master, "5%\x1b[K"), QByteArray("\r\x1b[KBrimlo alert: CPU is hot\r\n\a\rCPU 5%\x1b[K"));
    item->printNotice(QStringLiteral("Brimlo alert: \x1b[2Jquiet"), false);
    EXPECT_EQ(readUntil(master, "5%\x1b[K"), QByteArray("\r\x1b[KBrimlo alert: [2Jquiet\r\n\rCPU 5%\x1b[K"));
}

TEST_F(TerminalItemOnPty, RewritesOneLineInPlaceOnlyWhenTheTextChanges)
{
    EXPECT_TRUE(item->isStatusLine());
    EXPECT_TRUE(item->readsKeys());

    item->setTitle(QStringLiteral("CPU 5%"));
    EXPECT_EQ(readUntil(master, "\x1b[K"), QByteArray("\rCPU 5%\x1b[K"));
    item->setTitle(QStringLiteral("CPU 5%"));
    EXPECT_EQ(readQuiet(master), QByteArray());
    item->setTitle(QStringLiteral("CPU 12%  \u2193 1.2 MB/s"));
    EXPECT_EQ(readUntil(master, "\x1b[K"), QStringLiteral("\rCPU 12%  \u2193 1.2 MB/s\x1b[K").toUtf8());

    // Leaving puts the cursor below the last line.
    item.reset();
    EXPECT_EQ(readUntil(master, "\n"), QByteArray("\r\n"));
}

TEST_F(TerminalItemOnPty, TakesKeysWithoutEchoAndRestoresTheModes)
{
    termios during{};
    ASSERT_EQ(::tcgetattr(slave, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_NE(during.c_lflag & ISIG, 0u) << "Ctrl-C must still raise SIGINT";
    EXPECT_EQ(during.c_iflag & IXON, 0u) << "Ctrl-S must not freeze the output";

    item.reset();
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_TRUE(sameModes(after, original));
}

TEST_F(TerminalItemOnPty, TextWiderThanTheTerminalIsCutAndRedrawnOnResize)
{
    const QString wide = QStringLiteral("CPU 12%  GPU 3%  48\u00b0  RAM 7.1/16 GB  \u26a1 81%  \u2193 1.2 MB/s");
    item->setTitle(wide);
    const QByteArray narrow = readUntil(master, "\x1b[K");
    const QString shown = QString::fromUtf8(narrow.mid(1, narrow.size() - 4));
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026"))) << shown.toStdString();
    // One column spare, so the line never wraps; the wide sign does not fit before it.
    EXPECT_EQ(shown, QStringLiteral("CPU 12%  GPU 3%  48\u00b0  RAM 7.1/16 GB  \u2026"));

    resize(120);
    EXPECT_EQ(readUntil(master, "\x1b[K"), "\r" + wide.toUtf8() + "\x1b[K");
}

TEST_F(TerminalItemOnPty, OutsideControlBytesNeverReachTheTerminal)
{
    item->setTitle(QStringLiteral("CPU\x1b]0;owned\x07 5%\r\n"));
    EXPECT_EQ(readUntil(master, "\x1b[K"), QByteArray("\rCPU]0;owned 5%\x1b[K"));
}

TEST_F(TerminalItemOnPty, KeysOpenTheMenuOrQuit)
{
    actAsOwner();
    item->setTitle(QStringLiteral("CPU 5%"));
    readUntil(master, "\x1b[K");

    const struct {
        const char* keys;
        int menus;
        bool quits;
    } cases[] = {
        {"m", 1, false},
        {"M", 1, false},
        {"\r", 1, false},      // Enter
        {"mm", 2, false},
        {"\x1b[A", 0, false},  // arrow up: its final "A" is no command
        {"\x1bOM", 0, false},  // keypad Enter in application mode ends in "M"
        {"x ", 0, false},
        {"q", 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        QSignalSpy closed(item.get(), &StatusItem::menuClosed);
        QSignalSpy quit(item.get(), &TerminalStatusItem::quitRequested);
        writeAll(master, c.keys);
        const QByteArray out = readQuiet(master, 300);
        EXPECT_EQ(closed.count(), c.menus);
        EXPECT_EQ(out.count("q quit"), c.menus);
        EXPECT_EQ(quit.count(), c.quits ? 1 : 0);
        if (c.menus == 0) {
            EXPECT_FALSE(out.contains(c.keys)) << "keys are not echoed";
        }
        EXPECT_EQ(item->menu(), nullptr) << "the printed menu is closed and detached";
    }
}

TEST_F(TerminalItemOnPty, MenuIsPrintedAboveTheStatusLine)
{
    actAsOwner();
    item->setTitle(QStringLiteral("CPU 5%"));
    readUntil(master, "\x1b[K");

    // Nothing printed can be chosen: the figures, then the keys that work here.
    EXPECT_FALSE(item->menuItemsCanBeChosen());
    writeAll(master, "m");
    const QByteArray out = readUntil(master, "q quit\x1b[22m\r\nCPU 5%\x1b[K");
    const QByteArray rule = QString(27, QChar(0x2500)).toUtf8(); // as wide as the widest line
    const QByteArray expected = "\r\x1b[K"
                                "\x1b[2mCPU  12.5%\x1b[22m\r\n"
                                "\x1b[2mPower  7 W\x1b[22m\r\n" +
                                rule + "\r\n" + "\x1b[2mm menu  d dashboard  q quit\x1b[22m\r\n" + "CPU 5%\x1b[K";
    EXPECT_EQ(out.toStdString(), expected.toStdString());

    // The line below the menu is the live one: a change rewrites it in place.
    item->setTitle(QStringLiteral("CPU 6%"));
    EXPECT_EQ(readUntil(master, "\x1b[K"), QByteArray("\rCPU 6%\x1b[K"));
}

TEST_F(TerminalItemOnPty, HandedOverToTheDashboardItStaysQuietUntilTakenBack)
{
    item.reset(); // one item owns the terminal at a time; this one prints its messages there too
    item = std::make_unique<TerminalStatusItem>(slave, slave, slave);
    item->setTitle(QStringLiteral("CPU 5%"));
    readUntil(master, "\x1b[K");
    QSignalSpy wanted(item.get(), &TerminalStatusItem::dashboardRequested);
    writeAll(master, "d");
    EXPECT_TRUE(wanted.wait(2000));

    item->setHandedOver(true);
    QSignalSpy quit(item.get(), &TerminalStatusItem::quitRequested);
    QSignalSpy resized(item.get(), &TerminalStatusItem::resized);
    // The dashboard reads the keys and owns the screen: nothing here may answer or draw.
    writeAll(master, "mq");
    item->setTitle(QStringLiteral("CPU 6%"));
    item->setErrorText(QStringLiteral("brimlo-server: gone"));
    resize(50);
    EXPECT_EQ(readQuiet(master, 300), QByteArray());
    EXPECT_EQ(quit.count(), 0);
    EXPECT_EQ(resized.count(), 1);
    char pending[8];
    EXPECT_EQ(::read(slave, pending, sizeof pending), 2) << "the keys were left for the dashboard";

    // Taken back: the line as it is now, then the message held meanwhile.
    item->setHandedOver(false);
    EXPECT_EQ(readUntil(master, "gone\r\n\rCPU 6%\x1b[K"),
              QByteArray("\rCPU 6%\x1b[K\r\x1b[Kbrimlo-server: gone\r\n\rCPU 6%\x1b[K"));
    writeAll(master, "q");
    EXPECT_TRUE(quit.wait(2000));
}

TEST_F(TerminalItemOnPty, SignalsAskToQuitAndHandlersAreGivenBack)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        item.reset();
        auto fresh = std::make_unique<TerminalStatusItem>(slave, slave);
        QSignalSpy quit(fresh.get(), &TerminalStatusItem::quitRequested);
        ::raise(signal);
        EXPECT_TRUE(quit.wait(5000));
        fresh.reset();
        struct sigaction now {};
        ::sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
}

// The output is a pipe, as for a panel's status command.
TEST(TerminalItemOnPipe, WritesOnePlainLinePerChangeAndReadsNothing)
{
    int out[2];
    int in[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(in), 0);
    writeAll(in[1], "mq\n");
    {
        TerminalStatusItem item(in[0], out[1]);
        EXPECT_FALSE(item.isStatusLine());
        EXPECT_FALSE(item.readsKeys());
        QSignalSpy quit(&item, &TerminalStatusItem::quitRequested);

        item.setTitle(QStringLiteral("CPU 5%"));
        item.setTitle(QStringLiteral("CPU 5%"));
        item.setTitle(QStringLiteral("CPU\x1b[31m 6%\n"));
        item.setTitle(QStringLiteral("\u26a1 81%  \u2193 1.2 MB/s"));
        QMenu menu;
        menu.addAction(QStringLiteral("Quit Brimlo"));
        item.setMenu(&menu);
        QSignalSpy closed(&item, &StatusItem::menuClosed);
        item.performClick();
        EXPECT_EQ(closed.count(), 1) << "a menu that cannot be shown closes at once";

        EXPECT_EQ(readUntil(out[0], "MB/s\n"), QStringLiteral("CPU 5%\nCPU[31m 6%\n\u26a1 81%  \u2193 1.2 MB/s\n").toUtf8());
        EXPECT_EQ(quit.count(), 0);
    }
    EXPECT_EQ(readQuiet(out[0]), QByteArray()) << "nothing is added on the way out";
    char buffer[8] = {};
    EXPECT_EQ(::read(in[0], buffer, sizeof buffer), 3) << "stdin is left unread";
    for (int fd : {out[0], out[1], in[0], in[1]})
        ::close(fd);
}

// waybar's custom module with "return-type": "json": one object a line, what changed
// in one turn of the event loop in one line, the figures as the tooltip (Pango
// markup, as waybar reads both), the class "alert" while an alert holds.
TEST(TerminalItemOnPipe, WaybarGetsOneJsonObjectPerChange)
{
    int out[2];
    int err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    {
        TerminalStatusItem item(0, out[1], err[1]);
        item.setLineFormat(TerminalSession::LineFormat::WaybarJson);
        EXPECT_TRUE(item.showsFiguresInToolTip());
        item.setTitle(QStringLiteral("CPU 5%"));
        item.setToolTip(QStringLiteral("CPU  5.0%\nRAM  1.2 / 8 GB"));
        EXPECT_EQ(readUntil(out[0], "\n"), QByteArray(R"({"text":"CPU 5%","tooltip":"CPU  5.0%\nRAM  1.2 / 8 GB"})"
                                                        "\n"));
        item.setAlerting(true);
        item.setTitle(QStringLiteral("CPU <99%> & \x1b[31m"));
        EXPECT_EQ(readUntil(out[0], "\n"),
                  QByteArray(R"({"class":"alert","text":"CPU &lt;99%&gt; &amp; [31m",)"
                             R"("tooltip":"CPU  5.0%\nRAM  1.2 / 8 GB"})"
                             "\n"));
        item.setAlerting(false);
        // Without figures the tooltip says why.
        item.setToolTip(QString());
        item.setErrorText(QStringLiteral("No sample from macmon on port 19191."));
        EXPECT_EQ(readUntil(out[0], "\n"),
                  QByteArray(R"({"text":"CPU &lt;99%&gt; &amp; [31m","tooltip":"No sample from macmon on port 19191."})"
                             "\n"));
        item.setAlerting(false);
        item.setTitle(item.title());
        EXPECT_EQ(readQuiet(out[0]), QByteArray()) << "nothing changed, nothing written";
    }
    for (int fd : {out[0], out[1], err[0], err[1]})
        ::close(fd);
}

// `brimlo | head -n 1` with a label that stands still: no write will fail, yet the
// reader is gone and Brimlo (with its server) must not run on for good.
TEST(TerminalItemOnPipe, AReaderLeavingIsNoticedWithoutAWrite)
{
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    TerminalStatusItem item(-1, out[1]);
    QSignalSpy quit(&item, &TerminalStatusItem::quitRequested);
    item.setTitle(QStringLiteral("CPU 5%"));
    EXPECT_EQ(readUntil(out[0], "\n"), QByteArray("CPU 5%\n"));
    readQuiet(out[0]); // the event loop runs: a live reader raises nothing
    EXPECT_EQ(quit.count(), 0);
    ::close(out[0]);
    EXPECT_TRUE(quit.wait(2000));
    EXPECT_EQ(quit.count(), 1);
    ::close(out[1]);
}

// A terminal session has no settings window: why the figures are missing is
// printed once to the error output, not on every relaunch of the server.
TEST(TerminalItemOnPipe, ErrorTextIsPrintedOnceUntilItClears)
{
    int out[2];
    int err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    {
        TerminalStatusItem item(-1, out[1], err[1]);
        item.setTitle(QStringLiteral("Brimlo"));
        item.setErrorText(QStringLiteral("brimlo-server: cannot listen on 127.0.0.1 port 19191: Address already in use"));
        item.setErrorText(QStringLiteral("brimlo-server: cannot listen on 127.0.0.1 port 19191: Address already in use"));
        EXPECT_EQ(readUntil(err[0], "use\n"),
                  QByteArray("brimlo-server: cannot listen on 127.0.0.1 port 19191: Address already in use\n"));
        EXPECT_EQ(readQuiet(err[0]), QByteArray());
        // Lines of their own, and nothing in them can steer the terminal.
        item.setErrorText(QStringLiteral("brimlo-server not found.\nInstall: \x1b[2Jbrew"));
        EXPECT_EQ(readUntil(err[0], "brew\n"), QByteArray("brimlo-server not found.\nInstall: [2Jbrew\n"));
        // Cleared by a sample, then back: said again.
        item.setErrorText({});
        item.setErrorText(QStringLiteral("brimlo-server: gone"));
        EXPECT_EQ(readUntil(err[0], "gone\n"), QByteArray("brimlo-server: gone\n"));
        EXPECT_EQ(readQuiet(out[0]), QByteArray("Brimlo\n")) << "the label's own output is untouched";
    }
    for (int fd : {out[0], out[1], err[0], err[1]})
        ::close(fd);
}

// Panels parse the output: an alert goes to the error output only, and rings nothing.
TEST(TerminalItemOnPipe, NoticesGoToTheErrorOutputOnly)
{
    int out[2];
    int err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    {
        TerminalStatusItem item(-1, out[1], err[1]);
        item.setTitle(QStringLiteral("CPU 5%"));
        item.printNotice(QStringLiteral("Brimlo alert: Battery is low"), true);
        EXPECT_EQ(readUntil(err[0], "\n"), QByteArray("Brimlo alert: Battery is low\n"));
        EXPECT_EQ(readQuiet(out[0]), QByteArray("CPU 5%\n"));
    }
    for (int fd : {out[0], out[1], err[0], err[1]})
        ::close(fd);
}

TEST(TerminalItemOnPipe, AReaderGoingAwayQuitsInsteadOfKillingUs)
{
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    ::close(out[0]);
    TerminalStatusItem item(-1, out[1]);
    QSignalSpy quit(&item, &TerminalStatusItem::quitRequested);
    item.setTitle(QStringLiteral("CPU 5%"));
    EXPECT_EQ(quit.count(), 1);
    item.setTitle(QStringLiteral("CPU 6%"));
    EXPECT_EQ(quit.count(), 1);
    ::close(out[1]);
}

} // namespace
