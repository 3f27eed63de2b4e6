#pragma once

// Makes the application object, created after this call, use Qt's own Unix
// event dispatcher instead of the GLib one. Each wake-up of the main loop then
// costs less: GLib's prepare/check/dispatch rounds and its locking go away. Call
// first thing in main(), before the application object exists (Qt reads the
// QT_NO_GLIB environment variable when it creates it); a value already set in
// the environment wins.
void preferUnixEventDispatcher();
