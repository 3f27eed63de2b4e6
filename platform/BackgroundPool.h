#pragma once

class QThreadPool;

// The shared low-priority pool for blocking work (socket fetches, probes that may
// stall). Results go back to the main thread as values (see MainQueue.h).
// Waited for (a few seconds at most) when the application object goes away.
QThreadPool* utilityPool();
