#pragma once

// Brimlo's event loop runs on Qt's own Unix dispatcher rather than GLib's. Each
// refresh wakes the main thread twice (the poll tick, then the sample), and GLib's
// loop charges every wake-up for its source bookkeeping and an eventfd write per
// posted event. Nothing here needs a GLib main loop: GIO is only called
// synchronously, and D-Bus has its own thread.
class EventDispatcherChoice {
public:
    // Before the application object: asks Qt for its Unix dispatcher, unless the
    // environment already decides (QT_NO_GLIB set either way is left alone).
    EventDispatcherChoice();
    // Once the application object exists: takes the request back out of the
    // environment, so programs Brimlo starts get the environment it was given.
    void settle();

private:
    bool setHere_ = false;
};
