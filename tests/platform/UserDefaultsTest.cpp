/*
 * Checks typed reads and writes of a settings object backed by one file. The restart tests write
 * through one object, destroy it and read through a second on the same path, while the number test
 * rewrites a single key in one object. The last test only compares the standard path with the
 * environment.
 */
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Owns the folder the settings file lives in, so it has to outlive each UserDefaults opened on
// path().
struct Store {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("brimlo.conf")); }
};

} // namespace

TEST(UserDefaults, DataAndTextStayApartAcrossARestart)
{
    Store s;
    {
        // Leaving this scope is the restart: the destructor runs before the second object reads
        // the file.
        UserDefaults d(s.path());
        d.setData(QStringLiteral("brimlo.blob"), QByteArrayLiteral("{\"a\":1}"));
        d.setText(QStringLiteral("brimlo.text"), QStringLiteral("{\"a\":1}"));
    }
    UserDefaults d(s.path());
    ASSERT_TRUE(d.data(QStringLiteral("brimlo.blob")).has_value());
    EXPECT_EQ(*d.data(QStringLiteral("brimlo.blob")), QByteArrayLiteral("{\"a\":1}"));
    // The text looks like the blob, yet asking for the wrong kind yields no value.
    EXPECT_FALSE(d.data(QStringLiteral("brimlo.text")).has_value());
    EXPECT_FALSE(d.text(QStringLiteral("brimlo.blob")).has_value());
    EXPECT_FALSE(d.data(QStringLiteral("brimlo.missing")).has_value());
}

TEST(UserDefaults, IntegersAndBooleansSurviveARestart)
{
    Store s;
    {
        UserDefaults d(s.path());
        d.setInteger(QStringLiteral("brimlo.intervalMs"), 5000);
        d.setBoolean(QStringLiteral("brimlo.onboardingDone"), true);
    }
    UserDefaults d(s.path());
    EXPECT_EQ(d.integer(QStringLiteral("brimlo.intervalMs")), 5000);
    EXPECT_TRUE(d.boolean(QStringLiteral("brimlo.onboardingDone")));
    EXPECT_EQ(d.integer(QStringLiteral("brimlo.missing")), 0);
    EXPECT_FALSE(d.boolean(QStringLiteral("brimlo.missing")));
}

// A hand-edited store holds any text: it reads as a number the way the home
// platform's lookup does, and never through an undefined conversion.
TEST(UserDefaults, IntegersFromHandEditedText)
{
    // Covers values past 32 bits (3000000000), cutting towards zero (12.7 to 12) and limits: 1e30
    // and inf both give the qint64 maximum.
    const struct {
        const char* text;
        qint64 value;
    } cases[] = {
        {"5000", 5000},
        {"3000000000", 3000000000LL},
        {"12.7", 12},
        {"-12.7", -12},
        {"fast", 0},
        {"", 0},
        {"1e30", std::numeric_limits<qint64>::max()},
        {"-1e30", std::numeric_limits<qint64>::min()},
        {"inf", std::numeric_limits<qint64>::max()},
        {"-inf", std::numeric_limits<qint64>::min()},
        {"nan", 0},
        {"9223372036854775808", std::numeric_limits<qint64>::max()},
    };
    Store s;
    UserDefaults d(s.path());
    for (const auto& c : cases) {
        d.setText(QStringLiteral("brimlo.intervalMs"), QString::fromLatin1(c.text));
        EXPECT_EQ(d.integer(QStringLiteral("brimlo.intervalMs")), c.value) << c.text;
    }
}

TEST(UserDefaults, StandardStoreLivesInTheXdgConfigFolder)
{
    // Relies on XDG_CONFIG_HOME being set for the run.
    EXPECT_EQ(UserDefaults::standardFilePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/brimlo/brimlo.conf"));
}
