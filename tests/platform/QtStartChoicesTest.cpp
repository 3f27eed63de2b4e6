#include "support/TestPaths.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

struct DispatcherCase {
    const char* name;
    const char* inherited; // QT_NO_GLIB as the launcher set it; null: unset
    bool unixDispatcher;
    const char* leftBehind; // what programs started from here would inherit
};
// The X transport choice is made the same way; a launcher that set neither leaves
// neither behind.

void PrintTo(const DispatcherCase& c, std::ostream* os)
{
    *os << c.name;
}

class QtStartChoicesTest : public ::testing::TestWithParam<DispatcherCase> {};

TEST_P(QtStartChoicesTest, MainThreadDispatcherAndWhatChildrenInherit)
{
    const DispatcherCase& c = GetParam();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QT_NO_GLIB"));
    env.remove(QStringLiteral("QT_XCB_NO_MITSHM"));
    if (c.inherited)
        env.insert(QStringLiteral("QT_NO_GLIB"), QString::fromLatin1(c.inherited));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(binaryDir() + QStringLiteral("/tests/platform/dispatcher_probe"), {});
    ASSERT_TRUE(probe.waitForFinished(30000)) << probe.errorString().toStdString();
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    const QString dispatcher = out.section(QLatin1Char('\n'), 0, 0);
    EXPECT_EQ(!dispatcher.contains(QStringLiteral("Glib")), c.unixDispatcher) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("QT_NO_GLIB=") + QString::fromLatin1(c.leftBehind) + QLatin1Char('\n')))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("QT_XCB_NO_MITSHM=(unset)\n"))) << out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Launches, QtStartChoicesTest,
    ::testing::Values(DispatcherCase{"Unset", nullptr, true, "(unset)"},
                      DispatcherCase{"AskedForUnix", "1", true, "1"},
                      // Set but empty is Qt's way of keeping GLib: the launcher decided.
                      DispatcherCase{"SetEmpty", "", false, ""}),
    [](const ::testing::TestParamInfo<DispatcherCase>& info) { return std::string(info.param.name); });

} // namespace
