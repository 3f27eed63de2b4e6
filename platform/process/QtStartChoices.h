#pragma once

#include <vector>

// Settings Qt reads from the environment while the application object starts, each
// chosen for what Brimlo does all day: wake once a second and update small parts of
// small windows.
//  - QT_NO_GLIB=1: Qt's own Unix event dispatcher rather than GLib's. Each refresh wakes
//    the main thread twice (the poll tick, then the sample), and GLib's loop charges
//    every wake-up for its source bookkeeping and an eventfd write per posted event.
//    Nothing here needs a GLib main loop: GIO is only called synchronously, and D-Bus
//    has its own thread.
//  - QT_XCB_NO_MITSHM=1: window updates reach the X server over the socket rather than
//    through shared memory, which makes every frame (a step of the live dot, a new
//    figure) wait for a round trip to the server before it may paint; Brimlo's frames
//    are a few thousand pixels, cheaper to send than to synchronise.
class QtStartChoices {
public:
    // Before the application object: sets each, unless the environment already
    // decides (a variable set either way is left alone).
    QtStartChoices();
    // Once the application object exists: takes them back out of the environment, so
    // programs Brimlo starts get the environment it was given.
    void settle();

private:
    std::vector<const char*> setHere_;
};
