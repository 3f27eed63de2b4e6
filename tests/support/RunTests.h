#pragma once

#include "platform/web/WebGetChild.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

// The body of every Qt test program's main, with the application object it runs in.
template <class App>
int runTests(int argc, char* argv[])
{
    // Every test program serves as its own web helper, as the app does.
    if (const std::optional<int> helperStatus = runWebGetChildIfAsked(argc, argv))
        return *helperStatus;
    QTemporaryDir home;
    if (!useTemporaryHome(home))
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    App app(argc, argv);
    return RUN_ALL_TESTS();
}
