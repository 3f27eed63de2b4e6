/*
 * Runs the terminal dashboard on a pseudo-terminal and checks that it asks for the process list
 * just while the table is on screen. A loopback server answers with a fixture, the monitor fetches
 * from it, and the test reads the dashboard's grid to see what was drawn. Size changes and key
 * presses switch the table on and off, and after each step the demand for processes has to follow.
 */
#include "LoopbackServer.h"

#include "engine/ProcessWatch.h"
#include "engine/SystemMonitor.h"
#include "platform/files/SettingsStore.h"
#include "views/tui/TerminalDashboard.h"
#include "GridText.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A pseudo-terminal of a given size; what the dashboard writes is read off and dropped.
struct Pty {
    int master = -1;
    int slave = -1;
    Pty(int columns, int rows)
    {
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        // Non-blocking, so drain() stops when nothing is left to read instead of hanging. If
        // openpty fails, master stays -1, which the test checks for.
        if (::openpty(&master, &slave, nullptr, nullptr, &size) == 0)
            ::fcntl(master, F_SETFL, O_NONBLOCK);
    }
    ~Pty()
    {
        ::close(master);
        ::close(slave);
    }
    void resize(int columns, int rows)
    {
        // Changes the size the terminal reports; the test calls resized() itself afterwards to
        // have the dashboard take it up.
        winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
        ::ioctl(slave, TIOCSWINSZ, &size);
    }
    void drain()
    {
        char buf[65536];
        while (::read(master, buf, sizeof buf) > 0) {
        }
    }
    // Bytes written to the master side arrive at the slave as typed input.
    void type(const char* keys) { ::write(master, keys, ::strlen(keys)); }
};

} // namespace

// The terminal dashboard asks for the processes only while its table is drawn: at a
// size with room for it and until t hides it.
TEST(TerminalProcesses, AskedOnlyWhileTheTableIsDrawn)
{
    QFile list(QStringLiteral(BRIMLO_SOURCE_DIR "/tests/engine/fixtures/processes.json"));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    LoopbackServer server;
    // The reply has no Content-Length, so its body ends where the connection closes.
    server.setReply("HTTP/1.0 200 OK\r\n\r\n" + list.readAll());
    QTemporaryDir dir;
    SettingsStore defaults(dir.filePath(QStringLiteral("brimlo.conf")));
    MonitorConfig config;
    config.port = server.port();
    config.bundlePath = dir.filePath(QStringLiteral("Brimlo.app")); // no server program: no polls of its own
    config.homePath = dir.path();
    config.defaults = &defaults;
    SystemMonitor monitor(config);

    // Declared before the dashboard and so destroyed after it: the descriptors stay open for as
    // long as the dashboard uses them.
    Pty pty(80, 24);
    ASSERT_GE(pty.master, 0);
    qputenv("TERM", "xterm-256color");
    TerminalDashboard dashboard(&monitor, pty.slave, pty.slave);
    ASSERT_TRUE(dashboard.isOpen());
    // Drains on each round, because output nobody reads would fill the terminal's buffer and stall
    // the dashboard's writes. Gives up with false after ten seconds.
    const auto pump = [&](auto done) {
        return QTest::qWaitFor([&] {
            pty.drain();
            return done();
        }, 10000);
    };

    // 80×24 has no room under the cards.
    EXPECT_FALSE(dashboard.showsProcesses());
    EXPECT_EQ(monitor.processes().wanted(), 0);
    EXPECT_EQ(server.connections(), 0);

    pty.resize(120, 40);
    dashboard.resized();
    EXPECT_TRUE(dashboard.showsProcesses());
    ASSERT_TRUE(pump([&] { return gridText(dashboard.shown()).contains(QStringLiteral("cc1plus")); }));
    EXPECT_TRUE(server.lastRequest().startsWith("GET /processes HTTP/1.0\r\n"));

    pty.type("p");
    // Rows count from 0. simplified() drops the column padding, and the space after 512 keeps a
    // longer number such as 5120 from matching.
    ASSERT_TRUE(pump([&] { return rowText(dashboard.shown(), 26).simplified().startsWith(QStringLiteral("512 ")); }))
        << rowText(dashboard.shown(), 26).toStdString();

    pty.type("t");
    // Keys come in through the event loop, so their effect has to be waited for, while resized()
    // acts before it returns.
    ASSERT_TRUE(pump([&] { return !dashboard.showsProcesses(); }));
    EXPECT_EQ(monitor.processes().wanted(), 0);
    EXPECT_FALSE(gridText(dashboard.shown()).contains(QStringLiteral("cc1plus")));

    pty.type("t");
    ASSERT_TRUE(pump([&] { return dashboard.showsProcesses(); }));
    // The table is switched on again at this point, so the small size alone has to hide it and end
    // the polling.
    pty.resize(80, 24);
    dashboard.resized();
    EXPECT_FALSE(dashboard.showsProcesses());
    EXPECT_FALSE(monitor.processes().isPolling());
}
