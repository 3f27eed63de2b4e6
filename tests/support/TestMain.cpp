/*
 * Runs the tests inside a plain QApplication through the shared runTests().
 */
#include "support/RunTests.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    return runTests<QApplication>(argc, argv);
}
