/*
 * Keeps a small fixed table of restore functions and runs it backwards from exit(), from
 * std::terminate or on a direct call.
 */
#include "platform/terminal/RestoreHooks.h"

#include <cstdlib>
#include <exception>
#include <iterator>

namespace {

using Restore = void (*)();
Restore gRestores[8] = {};
int gRestoreCount = 0;
std::terminate_handler gPreviousTerminate = nullptr;

[[noreturn]] void restoreOnTerminate()
{
    RestoreHooks::runAll();
    if (gPreviousTerminate)
        gPreviousTerminate();
    std::abort();
}

} // namespace

namespace RestoreHooks {

void add(void (*restore)())
{
    for (int i = 0; i < gRestoreCount; ++i) {
        if (gRestores[i] == restore)
            return;
    }
    // Only the first add() hooks atexit and terminate, so later calls neither run the table twice
    // nor save restoreOnTerminate as its own predecessor, which would recurse.
    if (gRestoreCount == 0) {
        std::atexit(runAll);
        gPreviousTerminate = std::set_terminate(restoreOnTerminate);
    }
    if (gRestoreCount < static_cast<int>(std::size(gRestores)))
        gRestores[gRestoreCount++] = restore;
}

void runAll()
{
    for (int i = gRestoreCount - 1; i >= 0; --i)
        gRestores[i]();
}

} // namespace RestoreHooks
