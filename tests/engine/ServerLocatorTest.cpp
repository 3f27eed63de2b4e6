/*
 * Builds small file trees under a temporary root and checks which path findServer picks from an
 * application folder and a home folder. Each table row lists the files to create and the one that
 * should win, so the rows together pin the search order and what gets passed over.
 */
#include "engine/ServerLocator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A failed ASSERT here returns from this helper only; the calling test carries on.
void place(const QString& path, bool executable)
{
    // Opening a file for writing does not create its parent folders. For "macmon/inner" this also
    // makes macmon itself a directory, which the directory case relies on.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    f.setPermissions(executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                : QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

TEST(ServerLocator, FirstExecutableCandidateWins)
{
    // These absolute paths lie outside the temporary root, so a copy installed there could be
    // found instead of a case's own file.
    if (QFile::exists(QStringLiteral("/opt/homebrew/bin/macmon")) || QFile::exists(QStringLiteral("/usr/local/bin/macmon")))
        GTEST_SKIP() << "a system-wide macmon is installed";

    const QString macos = QStringLiteral("/app/Contents/MacOS/macmon");
    const QString resources = QStringLiteral("/app/Contents/Resources/macmon");
    const QString localBin = QStringLiteral("/home/.local/bin/macmon");
    const QString downloads = QStringLiteral("/home/Downloads/macmon/macmon");
    struct Case {
        const char* name;
        std::vector<std::pair<QString, bool>> files; // path, executable
        QString expected;                            // empty: none
    };
    const Case cases[] = {
        {"bundle before everything", {{macos, true}, {resources, true}, {downloads, true}}, macos},
        {"resources next", {{resources, true}, {localBin, true}}, resources},
        {"home's .local/bin before Downloads", {{downloads, true}, {localBin, true}}, localBin},
        {"Downloads last", {{downloads, true}}, downloads},
        {"not executable is skipped", {{macos, false}, {downloads, true}}, downloads},
        {"a directory is skipped", {{macos + QStringLiteral("/inner"), true}}, {}},
        {"nothing anywhere", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new root for each case, deleted with its contents at the end of the pass, keeps one
        // case's files from satisfying the next.
        QTemporaryDir root;
        for (const auto& [path, exec] : c.files)
            place(root.path() + path, exec);
        const auto found = findServer(root.path() + QStringLiteral("/app"), root.path() + QStringLiteral("/home"));
        if (c.expected.isEmpty())
            EXPECT_FALSE(found) << found.value_or(QString()).toStdString();
        else
            EXPECT_EQ(found.value_or(QString()), root.path() + c.expected);
    }
}
