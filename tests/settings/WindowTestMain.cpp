#include "app/Application.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// The windows' tests run in Brimlo's own application object, so they see its
// activation policy.
int main(int argc, char* argv[])
{
    QTemporaryDir home;
    if (!useTemporaryHome(home))
        return 1;
    ::testing::InitGoogleTest(&argc, argv);
    Application app(argc, argv);
    return RUN_ALL_TESTS();
}
