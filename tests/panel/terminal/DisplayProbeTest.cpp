/*
 * Checks that a display name counts as answering only while something listens behind it. Each test
 * opens real listeners, Unix sockets in a temporary folder or a TCP port on localhost, and hands
 * that folder to the probe, so the displays of the machine running the tests do not decide the
 * result. Nothing here accepts a connection: listening is enough.
 */
#include "platform/terminal/DisplayProbe.h"

#include <QLocalServer>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A real socket that listens, standing in for a display server.
TEST(DisplayProbe, WaylandNameOrPathThatAnswers)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QLocalServer server;
    ASSERT_TRUE(server.listen(runtime.filePath(QStringLiteral("wayland-7"))));

    // A bare name is looked up in the folder given, so it fails without one, while an absolute
    // path needs no folder.
    EXPECT_TRUE(DisplayProbe::waylandAnswers(QStringLiteral("wayland-7"), runtime.path()));
    EXPECT_TRUE(DisplayProbe::waylandAnswers(runtime.filePath(QStringLiteral("wayland-7")), QString()));
    EXPECT_FALSE(DisplayProbe::waylandAnswers(QStringLiteral("wayland-8"), runtime.path()));
    EXPECT_FALSE(DisplayProbe::waylandAnswers(QStringLiteral("wayland-7"), QString()));
    EXPECT_FALSE(DisplayProbe::waylandAnswers(QString(), runtime.path()));

    server.close(); // a stale socket file answers no more
    EXPECT_FALSE(DisplayProbe::waylandAnswers(QStringLiteral("wayland-7"), runtime.path()));
}

TEST(DisplayProbe, X11DisplayNames)
{
    QTemporaryDir sockets;
    ASSERT_TRUE(sockets.isValid());
    QLocalServer local;
    ASSERT_TRUE(local.listen(sockets.filePath(QStringLiteral("X5"))));
    QLocalServer launchd; // XQuartz names a socket of its own, display number included
    ASSERT_TRUE(launchd.listen(sockets.filePath(QStringLiteral("org.xquartz:0"))));

    // A forwarded display is a TCP port from 6000 on; find a free one.
    QTcpServer tcp;
    int forwarded = -1;
    for (int n = 90; n < 200 && forwarded < 0; ++n)
        if (tcp.listen(QHostAddress::LocalHost, quint16(6000 + n)))
            forwarded = n;
    ASSERT_GE(forwarded, 0);

    // The screen suffix .0 leaves the socket the same: :5, :5.0 and unix:5 all reach X5.
    const struct {
        QString display;
        bool answers;
    } cases[] = {
        {QStringLiteral(":5"), true},
        {QStringLiteral(":5.0"), true},
        {QStringLiteral("unix:5"), true},
        {QStringLiteral(":6"), false},
        {QStringLiteral("127.0.0.1:%1.0").arg(forwarded), true},
        {QStringLiteral("127.0.0.1:%1").arg(forwarded + 1), false},
        {sockets.filePath(QStringLiteral("org.xquartz:0")), true},
        {sockets.filePath(QStringLiteral("org.xquartz:1")), false},
        {QStringLiteral("5"), false},
        {QStringLiteral(":"), false},
        {QStringLiteral(":x"), false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayProbe::x11Answers(c.display, sockets.path()), c.answers) << c.display.toStdString();
}

} // namespace
