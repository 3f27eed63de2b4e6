#pragma once

#include "support/TestEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The body of every Qt test program's main, with the application object it runs in.
template <class App>
int runTests(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!useTemporaryHome(home))
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    App app(argc, argv);
    return RUN_ALL_TESTS();
}
