#include "platform/web/WebGetChild.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // Every test program serves as its own web helper, as the app does.
    if (const std::optional<int> helperStatus = runWebGetChildIfAsked(argc, argv))
        return *helperStatus;
    QTemporaryDir home;
    if (!useTemporaryHome(home))
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
