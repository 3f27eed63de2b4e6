/*
 * Checks how a start settles on windows, the terminal or a text panel, and which Qt messages the
 * start filter drops. The session tests feed in environment variables, listening sockets and file
 * descriptors, then read back the return value and QT_QPA_PLATFORM. Each case that changes the
 * environment does so through a ScopedEnv, which undoes it before the next one. What isActive and
 * isTextPanel report is not reset between tests, so they are only checked for being true, after a
 * call that should have made them so.
 */
#include "platform/process/QtMessages.h"
#include "platform/terminal/TerminalSession.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv {
public:
    // A null value removes the variable, while an empty but non-null one sets it to empty. The old
    // state is saved before the change, on every call, even for a name set before.
    void set(const char* name, const QByteArray& value)
    {
        saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // Goes backwards so that the oldest value wins. If a variable holds a and is set to b,
        // then c, the list holds a, b; restoring b first and a last leaves a.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            // qgetenv gives an empty array both for an unset variable and for one set to nothing,
            // so the flag decides whether to write or to remove.
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        // Only the pointer is kept, so the name must outlive the ScopedEnv; string literals do.
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    QList<Saved> saved_;
};

TEST(TerminalSession, ChosenOnlyWithoutPlatformAndWithoutAnsweringDisplay)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QLocalServer compositor;
    ASSERT_TRUE(compositor.listen(runtime.filePath(QStringLiteral("wayland-1"))));
    // An absolute path, so these cases do not depend on XDG_RUNTIME_DIR. Nothing listens at the
    // second path, which makes it a display that is named but gone.
    const QByteArray answering = runtime.filePath(QStringLiteral("wayland-1")).toUtf8();
    const QByteArray stale = runtime.filePath(QStringLiteral("wayland-9")).toUtf8();

    // A null platform or wayland leaves that variable unset. The expected value is read only in
    // the cases that do not end in the terminal.
    const struct {
        const char* name;
        QByteArray platform;
        QByteArray wayland;
        bool terminal;
        QByteArray expected;
    } cases[] = {
        {"chosen platform taken at its word", "offscreen", QByteArray(), false, "offscreen"},
        {"a display answers", QByteArray(), answering, false, "wayland;offscreen"},
        {"a display is named but gone (stale SSH environment)", QByteArray(), stale, true, "offscreen"},
        {"nothing at all", QByteArray(), QByteArray(), true, "offscreen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env;
        env.set("QT_QPA_PLATFORM", c.platform);
        env.set("WAYLAND_DISPLAY", c.wayland);
        // Removed in every case, or an X server on the machine running the tests could answer and
        // keep the terminal from being chosen.
        env.set("DISPLAY", QByteArray());
        EXPECT_EQ(TerminalSession::startIfNoDisplay(), c.terminal);
        if (c.terminal) {
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen") << "the widgets still need a platform";
            EXPECT_TRUE(TerminalSession::isActive());
        } else {
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.expected);
        }
    }
}

TEST(TerminalSession, PlatformRule)
{
    using TerminalSession::Platform;
    // The user's choice comes before any display, then X11 before Wayland, and offscreen is left
    // when neither answers. The answers are passed in as plain flags, so no socket or variable is
    // needed here.
    const struct {
        bool userChose;
        bool wayland;
        bool x11;
        Platform expected;
    } cases[] = {
        {true, false, false, Platform::AsChosen}, {true, true, true, Platform::AsChosen},
        {false, true, true, Platform::Xcb},        {false, true, false, Platform::Wayland},
        {false, false, true, Platform::Xcb},       {false, false, false, Platform::Offscreen},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalSession::choose(c.userChose, c.wayland, c.x11), c.expected)
            << c.userChose << c.wayland << c.x11;
    }
}

// A Wayland session with XWayland, as GNOME runs it: X11 is chosen on purpose. Each
// choice gets the offscreen platform as Qt's fallback, so a plugin that is missing or
// fails is noticed (and the terminal takes over) rather than aborting the start; what
// Brimlo starts later gets the variable as it was.
TEST(TerminalSession, AWaylandSessionWithX11RunsOnX11)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    QLocalServer compositor;
    ASSERT_TRUE(compositor.listen(runtime.filePath(QStringLiteral("wayland-1"))));
    // An X server named by a socket path (as XQuartz names it) stands in for XWayland.
    QLocalServer xserver;
    ASSERT_TRUE(xserver.listen(runtime.filePath(QStringLiteral("X0:0"))));

    const struct {
        const char* name;
        QByteArray platform;
        QByteArray display;
        QByteArray expected;
    } cases[] = {
        {"Wayland and X11", QByteArray(), runtime.filePath(QStringLiteral("X0:0")).toUtf8(), "xcb;offscreen"},
        {"Wayland only", QByteArray(), QByteArray(), "wayland;offscreen"},
        {"the user's choice stands", "wayland", runtime.filePath(QStringLiteral("X0:0")).toUtf8(),
         "wayland;offscreen"},
        {"a list of the user's, with arguments", "wayland-egl:foo;xcb", QByteArray(), "wayland-egl:foo;xcb;offscreen"},
        {"a list that has the fallback already", "xcb;offscreen", QByteArray(), "xcb;offscreen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env;
        env.set("QT_QPA_PLATFORM", c.platform);
        // WAYLAND_DISPLAY holds a bare name below, which is found only through this folder.
        env.set("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        env.set("WAYLAND_DISPLAY", "wayland-1");
        env.set("DISPLAY", c.display);
        EXPECT_FALSE(TerminalSession::startIfNoDisplay());
        // The fallback goes at the end of the list, arguments and order untouched, and is not
        // added twice: wayland-egl:foo;xcb gains ;offscreen, but xcb;offscreen stays as it is.
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.expected);
        // Must come before the next check: this call also puts the variable back. A platform other
        // than the fallback is running, so there is nothing to tell the user.
        EXPECT_EQ(TerminalSession::fellBack(QStringLiteral("wayland"), {}), std::nullopt);
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.platform) << "given back as it was";
    }
}

// Qt took the fallback: the terminal is the panel, with a word on why: the plugin's
// package when it is not installed, the display when it is.
TEST(TerminalSession, AFailedPlatformPluginHandsTheStartToTheTerminal)
{
    QTemporaryDir withPlugin;
    QTemporaryDir without;
    ASSERT_TRUE(withPlugin.isValid() && without.isValid());
    QDir(withPlugin.path()).mkpath(QStringLiteral("platforms"));
    // An empty file will do: the message depends on a plugin file being found by name, not on
    // loading it.
    QFile plugin(withPlugin.filePath(QStringLiteral("platforms/libqwayland-generic.so")));
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.close();
    // The second case has the plugin only in the last folder, so the search must not stop at the
    // first one.
    const struct {
        QStringList folders;
        const char* said;
    } cases[] = {
        {{without.path()},
         "Brimlo cannot open windows: Qt's \"wayland\" platform plugin is not installed (on Debian: qt6-wayland). "
         "The terminal is the panel instead."},
        {{without.path(), withPlugin.path()},
         "Brimlo cannot open windows: Qt's \"wayland\" platform could not reach the display. "
         "The terminal is the panel instead."},
    };
    for (const auto& c : cases) {
        ScopedEnv env;
        env.set("QT_QPA_PLATFORM", "wayland");
        env.set("WAYLAND_DISPLAY", "wayland-9");
        // Needed before fellBack in each case. A platform is set, so the start goes on with
        // windows although nothing has to answer at wayland-9, and it makes the notice due again
        // after the previous case used it up.
        EXPECT_FALSE(TerminalSession::startIfNoDisplay());
        EXPECT_EQ(TerminalSession::fellBack(QStringLiteral("offscreen"), c.folders), QString::fromUtf8(c.said));
        EXPECT_TRUE(TerminalSession::isActive());
        EXPECT_EQ(TerminalSession::fellBack(QStringLiteral("offscreen"), c.folders), std::nullopt) << "said once";
    }
}

// What makes a text panel's Brimlo: a pipe for its output, or being asked. The journal's
// socket, /dev/null and a file (desktop launchers, a shell's redirect) do not.
TEST(TerminalSession, APipeOrTheOptionMakesATextPanel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Index 0 is the read end and 1 the write end. Both stay open until the end of the test, as do
    // the two sockets.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    int socketFds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, socketFds), 0);
    const int null = ::open("/dev/null", O_WRONLY);
    const int file = ::open(dir.filePath(QStringLiteral("out")).toLocal8Bit().constData(), O_WRONLY | O_CREAT, 0600);
    const struct {
        const char* name;
        int fd;
        bool asked;
        bool textPanel;
    } cases[] = {
        {"a socket (the journal)", socketFds[1], false, false},
        {"/dev/null", null, false, false},
        {"a file", file, false, false},
        {"a file, asked", file, true, true},
        {"a pipe", pipeFds[1], false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env;
        // Starts from a value other than offscreen, so the check below shows whether the call
        // changed it.
        env.set("QT_QPA_PLATFORM", "wayland");
        // The descriptor is passed in, so the result does not hang on where the test runner's own
        // output goes.
        EXPECT_EQ(TerminalSession::startForTextPanel(c.asked, TerminalSession::LineFormat::WaybarJson, c.fd),
                  c.textPanel);
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.textPanel ? "offscreen" : "wayland");
    }
    // Relies on the pipe being the last case: it made a text panel, and the format given with it
    // is kept.
    EXPECT_TRUE(TerminalSession::isTextPanel());
    EXPECT_EQ(TerminalSession::lineFormat(), TerminalSession::LineFormat::WaybarJson);
    for (int fd : {pipeFds[0], pipeFds[1], socketFds[0], socketFds[1], null, file})
        ::close(fd);
}

} // namespace

TEST(QtMessages, OnlyTheMissingRuntimeFolderNoticeIsDropped)
{
    // Both the type and the text count: the notice that is dropped as a warning is kept when it
    // comes as critical.
    const struct {
        QtMsgType type;
        const char* message;
        bool dropped;
    } cases[] = {
        {QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", true},
        // A folder that is not safe to use is worth saying.
        {QtWarningMsg, "QStandardPaths: runtime directory '/tmp/x' is not owned by UID 1000, but a directory owned by 0", false},
        {QtWarningMsg, "QStandardPaths: wrong permissions on runtime directory /tmp/x, 0755 instead of 0700", false},
        {QtCriticalMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", false},
        {QtWarningMsg, "Could not find the Qt platform plugin \"wayland\" in \"\"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QtMessages::isDropped(c.type, QString::fromUtf8(c.message)), c.dropped) << c.message;
}

namespace {
// Global because a Qt message handler is a plain function pointer and cannot capture a local list.
QStringList gSeen;
void record(QtMsgType, const QMessageLogContext&, const QString& message)
{
    gSeen << message;
}
} // namespace

TEST(QtMessages, TheFilterPassesEverythingElseOn)
{
    // Installed before the filter, so that it is the handler the filter passes messages on to.
    const QtMessageHandler before = qInstallMessageHandler(record);
    QtMessages::installStartFilter();
    QtMessages::installStartFilter(); // once only: no loop through itself
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
    qWarning("something else");
    // One comparison covers both rules: the notice is missing, and the other message arrives once
    // despite two installs.
    EXPECT_EQ(gSeen, QStringList{QStringLiteral("something else")});
    // Takes the filter out too. The check above does not end the test when it fails, so this line
    // is still reached.
    qInstallMessageHandler(before);
}
