#include "platform/TerminalSession.h"

#include <QLocalServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Sets environment variables for one scope and puts the old values back.
class ScopedEnv {
public:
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
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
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
        ScopedEnv env;
        env.set("QT_QPA_PLATFORM", c.platform);
        env.set("WAYLAND_DISPLAY", c.wayland);
        env.set("DISPLAY", QByteArray());
        EXPECT_EQ(TerminalSession::startIfNoDisplay(), c.terminal);
        if (c.terminal) {
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), "offscreen") << "the widgets still need a platform";
            EXPECT_TRUE(TerminalSession::isActive());
        } else {
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), c.platform);
        }
    }
}

} // namespace
