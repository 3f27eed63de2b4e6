#!/usr/bin/env bash
# A person's view: Brimlo in a real panel (xfce4-panel's systray hosts SNI items) on a
# virtual X display, saved as a PNG. Not part of the test run.
# Usage: tests/menubar/panel-screenshot.sh [build-dir] [out.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/dev}"
out="${2:-$build/panel-screenshot.png}"
app="$PWD/$build/Brimlo.app/Contents/MacOS/brimlo"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }

packages=(xvfb xfce4-panel xfconf x11-apps dbus-x11)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""; [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$0" "$@"
fi

home="$(mktemp -d)"
display=":$((90 + RANDOM % 9))"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$home"; }
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" DISPLAY="$display"
unset QT_QPA_PLATFORM

Xvfb "$display" -screen 0 640x120x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
sleep 2
xfce4-panel --disable-wm-check >/dev/null 2>&1 & pids+=($!)
sleep 4
"$app" & pids+=($!)
sleep 6

echo "items the panel's watcher holds:"
dbus-send --session --print-reply --dest=org.kde.StatusNotifierWatcher /StatusNotifierWatcher \
  org.freedesktop.DBus.Properties.Get string:org.kde.StatusNotifierWatcher \
  string:RegisteredStatusNotifierItems 2>&1 | grep -o 'org.kde.StatusNotifierItem[^"]*' || echo "  none (tray fallback)"
xwd -root -silent -display "$display" > "$home/shot.xwd"
python3 - "$home/shot.xwd" "$out" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
header_size, width, height, bpl, ncolors = h[0], h[4], h[5], h[12], h[19]
bpp, byte_order = h[11], h[7]
off = header_size + ncolors * 12
rows = []
for y in range(height):
    line = data[off + y * bpl: off + (y + 1) * bpl]
    row = bytearray([0])
    for x in range(width):
        px = line[x * (bpp // 8): x * (bpp // 8) + 4]
        b, g, r = (px[0], px[1], px[2]) if byte_order == 0 else (px[3], px[2], px[1])
        row += bytes((r, g, b))
    rows.append(bytes(row))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY
echo "saved $out"
