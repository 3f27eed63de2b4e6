#!/usr/bin/env bash
# A person's view of the quick-stats menu in XFCE's panel: xfce4-panel on a virtual X
# display with one tray plugin, Brimlo in it, a right click on its icon (a left click
# for the StatusNotifier plugin, which opens menus on it), the screen with the menu
# open saved as a PNG, then a click on "Quit Brimlo", which must end Brimlo. Not part
# of the test run; every file it makes lives in a throwaway home.
# Usage: tests/panel/xfce-menu-screenshot.sh [systray|sntray] [build-dir] [out.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
plugin="${1:-systray}"
build="${2:-build/dev}"
out="$(realpath -m "${3:-$build/xfce-menu-$plugin.png}")"
app="$(realpath -m "$build")/Brimlo.app/Contents/MacOS/brimlo"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }

source scripts/xvfb-session.sh
xvfb_need_packages xvfb xfce4-panel xfce4-sntray-plugin xfconf x11-apps dbus-x11 xdotool iproute2
xvfb_own_bus --always "$@"
width=640
xvfb_start ${width}x640x24
unset QT_QPA_PLATFORM

# One panel along the top: a spacer, then the tray at the right end.
conf="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
mkdir -p "$conf" "$XDG_CONFIG_HOME/brimlo"
cat > "$conf/xfce4-panel.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="30"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="$plugin"/>
  </property>
</channel>
XML
printf '[General]\nbrimlo.onboardingDone=true\n' > "$XDG_CONFIG_HOME/brimlo/brimlo.conf"

xfce4-panel --disable-wm-check >/dev/null 2>&1 & xvfb_track $!
sleep 4
# As root, Brimlo gets a loopback of its own, so its server's port is free whatever else runs.
if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
  unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$app" --autostart &
else
  "$app" --autostart &
fi
brimlo=$!; xvfb_track $brimlo
# Past the first figures and the menu's first renewal.
sleep 8

button=3
[ "$plugin" = sntray ] && button=1
xdotool mousemove $((width - 11)) 14 sleep 0.5 click $button
sleep 1.5
xvfb_shot "$out"
echo "saved $out"

# The menu hangs from the panel at the right edge: its last row is "Quit Brimlo".
quit_y="$(python3 - "$out" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
w, h = struct.unpack(">II", data[16:24])
raw, pos, chunks = b"", 8, []
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    if kind == b"IDAT":
        raw += data[pos + 8:pos + 8 + n]
    pos += 12 + n
rows = zlib.decompress(raw)
x = w - 40
bottom = max((y for y in range(32, h) if sum(rows[y * (3 * w + 1) + 1 + 3 * x:][:3]) > 300), default=0)
print(bottom - 15 if bottom else "")
PY
)"
[ -n "$quit_y" ] || { echo "no menu on the screen" >&2; exit 1; }
xdotool mousemove $((width - 60)) "$quit_y" sleep 0.3 click 1
for _ in $(seq 50); do
  kill -0 $brimlo 2>/dev/null || { echo "Quit Brimlo: Brimlo ended"; exit 0; }
  sleep 0.2
done
echo "Brimlo still runs after Quit Brimlo" >&2
exit 1
