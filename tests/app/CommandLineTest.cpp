#include "platform/process/BundleInfo.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Answer {
    int exitCode = -1;
    QString out;
    QString err;
};

// The real executable, without a display, session bus or home of its own to touch.
Answer runBrimlo(const QStringList& args)
{
    QTemporaryDir home;
    QProcessEnvironment env;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(BRIMLO_BUNDLE_DIR "/Contents/MacOS/brimlo"), args);
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

// --version and --help answer on standard output and leave at once: no panel, no
// server, nothing written to the home folder.
TEST(CommandLine, VersionAndHelpAnswerAndLeave)
{
    const std::optional<BundleInfo> bundle = readBundleInfo(QStringLiteral(BRIMLO_BUNDLE_DIR));
    ASSERT_TRUE(bundle.has_value());
    ASSERT_FALSE(bundle->shortVersion.isEmpty());

    const Answer version = runBrimlo({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
    // One version for the folder's Info.plist (which the About window reads) and the command line.
    EXPECT_EQ(version.out, QStringLiteral("Brimlo %1\n").arg(bundle->shortVersion));
    EXPECT_EQ(version.err, QString());

    for (const char* flag : {"--help", "-h"}) {
        const Answer help = runBrimlo({QString::fromLatin1(flag)});
        EXPECT_EQ(help.exitCode, 0) << flag;
        EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: brimlo"))) << help.out.toStdString();
        EXPECT_TRUE(help.out.contains(QStringLiteral("--version"))) << flag;
        EXPECT_EQ(help.err, QString()) << flag;
    }
}
