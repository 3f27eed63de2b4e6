/*
 * Checks how a session chooses between a display and the terminal, and which Qt messages are held
 * back. The session tests put a row's environment in place through a scoped guard, call the code
 * and read QT_QPA_PLATFORM back, because part of the answer is left there. Local servers in a
 * temporary folder play displays that answer. The message tests first ask the filter's rule
 * directly, then run the installed filter with a recording handler behind it.
 */
#include "platform/QtMessages.h"
#include "platform/terminal/TerminalSession.h"

#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv {
public:
    // A null value unsets the variable, while an empty but non-null one would set it to nothing.
    void set(const char* name, const QByteArray& value)
    {
        // Saved before the change. The separate flag tells a variable that was set but empty from
        // one that was not set at all.
        saved_.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // Undone newest first: if a name was set twice, its oldest value is written last and so
        // wins.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        // Only the pointer is kept, so the name must outlive the guard; string literals do.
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
    const QByteArray answering = runtime.filePath(QStringLiteral("wayland-1")).toUtf8();
    // Nothing listens at this path, so it plays a display that is named but does not answer.
    const QByteArray stale = runtime.filePath(QStringLiteral("wayland-9")).toUtf8();

    const struct {
        const char* name;
        QByteArray platform;
        QByteArray wayland;
        bool terminal;
    } cases[] = {
        {"chosen platform taken at its word", "offscreen", QByteArray(), false},
        {"a display answers", QByteArray(), answering, false},
        {"a display is named but gone (stale SSH environment)", QByteArray(), stale, true},
        {"nothing at all", QByteArray(), QByteArray(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made afresh for every row. Its destructor also undoes what startIfNoDisplay() writes to
        // QT_QPA_PLATFORM, since set() has saved that name; otherwise "offscreen" would leak into
        // later tests.
        ScopedEnv env;
        env.set("QT_QPA_PLATFORM", c.platform);
        env.set("WAYLAND_DISPLAY", c.wayland);
        // Unset, so that an X server on the machine running the tests cannot answer and change the
        // result.
        env.set("DISPLAY", QByteArray());
        EXPECT_EQ(TerminalSession::startIfNoDisplay(), c.terminal);
        if (c.terminal) {
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen") << "the widgets still need a platform";
            EXPECT_TRUE(TerminalSession::isActive());
        } else {
            // A null platform stands for unset, and a null array equals an empty one, so the "a
            // display answers" row checks that no platform was written.
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.platform);
        }
    }
}

TEST(TerminalSession, PlatformRule)
{
    using TerminalSession::Platform;
    // The user's choice beats everything. Without one, Xcb needs both displays and Offscreen needs
    // neither; with a single display the platform is left alone.
    const struct {
        bool userChose;
        bool wayland;
        bool x11;
        Platform expected;
    } cases[] = {
        {true, false, false, Platform::AsChosen},  {true, true, true, Platform::AsChosen},
        {false, true, true, Platform::Xcb},         {false, true, false, Platform::AsChosen},
        {false, false, true, Platform::AsChosen},  {false, false, false, Platform::Offscreen},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalSession::choose(c.userChose, c.wayland, c.x11), c.expected)
            << c.userChose << c.wayland << c.x11;
    }
}

// A Wayland session with XWayland, as GNOME runs it: X11 is chosen on purpose, so
// no "Could not find the Qt platform plugin" on the way.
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
        {"Wayland and X11", QByteArray(), runtime.filePath(QStringLiteral("X0:0")).toUtf8(), "xcb"},
        {"Wayland only", QByteArray(), QByteArray(), QByteArray()},
        {"the user's choice stands", "wayland", runtime.filePath(QStringLiteral("X0:0")).toUtf8(), "wayland"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv env;
        env.set("QT_QPA_PLATFORM", c.platform);
        env.set("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        // A bare name, looked up in XDG_RUNTIME_DIR, which is why the row points that at the
        // temporary folder. The first test gives a full path and needs no such folder.
        env.set("WAYLAND_DISPLAY", "wayland-1");
        env.set("DISPLAY", c.display);
        // False in every row: a compositor answers in the first two, and the platform is already
        // chosen in the third.
        EXPECT_FALSE(TerminalSession::startIfNoDisplay());
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.expected);
    }
}

} // namespace

TEST(QtMessages, OnlyTheMissingRuntimeFolderNoticeIsDropped)
{
    // The first and fourth rows carry the same text and differ only in type, so matching on the
    // text alone would fail here.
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
// Global because a Qt message handler is a plain function pointer and cannot carry state of its
// own.
QStringList gSeen;
void record(QtMsgType, const QMessageLogContext&, const QString& message)
{
    gSeen << message;
}
} // namespace

TEST(QtMessages, TheFilterPassesEverythingElseOn)
{
    // Installed before the filter, so that the filter finds it as the handler to pass messages on
    // to.
    const QtMessageHandler before = qInstallMessageHandler(record);
    QtMessages::installStartFilter();
    QtMessages::installStartFilter(); // once only: no loop through itself
    qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'");
    qWarning("something else");
    // A single entry shows both that the notice was dropped and that the second install did not
    // deliver the other message twice.
    EXPECT_EQ(gSeen, QStringList{QStringLiteral("something else")});
    // Puts back the handler found at the start, which takes the filter and the recorder out for
    // later tests.
    qInstallMessageHandler(before);
}
