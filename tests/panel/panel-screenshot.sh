#!/usr/bin/env bash
# A person's view: Brimlo in a real panel (xfce4-panel's systray hosts SNI items) on a
# virtual X display, saved as a PNG. Not part of the test run.
# Usage: tests/panel/panel-screenshot.sh [build-dir] [out.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/dev}"
out="$(realpath -m "${2:-$build/panel-screenshot.png}")"
app="$(realpath -m "$build")/Brimlo.app/Contents/MacOS/brimlo"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }

source scripts/xvfb-session.sh
xvfb_need_packages xvfb xfce4-panel xfconf x11-apps dbus-x11
xvfb_own_bus --always "$@"
xvfb_start 640x120x24
unset QT_QPA_PLATFORM

xfce4-panel --disable-wm-check >/dev/null 2>&1 & xvfb_track $!
sleep 4
"$app" & xvfb_track $!
sleep 6

echo "items the panel's watcher holds:"
dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
  org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
  string:RegisteredStatusNotifierItems 2>&1 | grep -o 'org.kde.StatusNotifierItem[^"]*' || echo "  none (tray fallback)"
xvfb_shot "$out"
echo "saved $out"
