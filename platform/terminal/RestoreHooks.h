#pragma once

// What puts a terminal back (modes, screen) must also run when the program ends
// without unwinding: at exit() and on std::terminate. Each function registered here
// runs then, the last registered first; registering one twice runs it once.
// Functions must be async-signal-safe. Up to eight.
namespace RestoreHooks {

void add(void (*restore)());

// Runs them all now (for a crash handler).
void runAll();

} // namespace RestoreHooks
