#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Store {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("brimlo.conf")); }
};

} // namespace

TEST(UserDefaults, DataAndTextStayApartAcrossARestart)
{
    Store s;
    {
        UserDefaults d(s.path());
        d.setData(QStringLiteral("brimlo.blob"), QByteArrayLiteral("{\"a\":1}"));
        d.setText(QStringLiteral("brimlo.text"), QStringLiteral("{\"a\":1}"));
    }
    UserDefaults d(s.path());
    ASSERT_TRUE(d.data(QStringLiteral("brimlo.blob")).has_value());
    EXPECT_EQ(*d.data(QStringLiteral("brimlo.blob")), QByteArrayLiteral("{\"a\":1}"));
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

TEST(UserDefaults, StandardStoreLivesInTheXdgConfigFolder)
{
    EXPECT_EQ(UserDefaults::standardFilePath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/brimlo/brimlo.conf"));
}
