#include "app/Application.h"
#include "platform/web/WebGetChild.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Like the shared test main, but the application object is Brimlo's own, so the
// start-up and window tests see its activation policy.
int main(int argc, char* argv[])
{
    // Every test program serves as its own web helper, as the app does.
    if (const std::optional<int> helperStatus = runWebGetChildIfAsked(argc, argv))
        return *helperStatus;
    QTemporaryDir home;
    if (!useTemporaryHome(home))
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    Application app(argc, argv);
    return RUN_ALL_TESTS();
}
