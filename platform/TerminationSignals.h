#pragma once

class QObject;

// Turns SIGTERM, SIGINT and SIGHUP (a session logging out, Ctrl+C in a terminal)
// into an orderly quit of the event loop, so everything torn down after it runs;
// in particular the metrics server started by the engine is stopped.
namespace TerminationSignals {
// Call once, after the application object exists. False if the signals could not be hooked.
bool quitOnTermination(QObject* context);
} // namespace TerminationSignals
