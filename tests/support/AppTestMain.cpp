#include "support/RunTests.h"

#include "app/Application.h"

// Like the shared test main, but the application object is Brimlo's own, so the
// start-up and window tests see its activation policy.
int main(int argc, char* argv[])
{
    return runTests<Application>(argc, argv);
}
