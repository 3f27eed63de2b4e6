# shellcheck shell=bash
# Sourced by the scripts that run Brimlo on a virtual X display (the panel screenshot,
# the dashboard's CPU measurement): installs what is missing, gives the run its own
# session bus, a throwaway home and a free display, and stops what it started on exit.
#
#   source scripts/xvfb-session.sh
#   xvfb_need_packages xvfb x11-apps ...  # installs the missing ones with apt-get
#   xvfb_own_bus "$@"                      # re-runs the script under dbus-run-session
#   xvfb_start 1280x800x24                 # HOME, XDG_* and DISPLAY now point at the session
#   xvfb_display 1280x800x24               # another server: $xvfb_last_display
#   some-program & xvfb_track $!           # stopped on exit, last started first
#   xvfb_shot out.png                      # the whole screen as a PNG (needs x11-apps)
# A script with more to undo on exit defines xvfb_before_exit.

xvfb_pids=()
xvfb_home=""
xvfb_last_display=""

xvfb_need_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# xvfb_own_bus [--always] ARGS: without --always, a bus already there is used as it is.
xvfb_own_bus() {
  local always=""
  if [ "${1:-}" = --always ]; then always=1; shift; fi
  if [ -z "${XVFB_OWN_BUS:-}" ] && { [ -n "$always" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; }; then
    XVFB_OWN_BUS=1 exec dbus-run-session -- "$0" "$@"
  fi
}

xvfb_track() { xvfb_pids+=("$@"); }

xvfb_cleanup() {
  if declare -F xvfb_before_exit >/dev/null; then xvfb_before_exit || true; fi
  local i
  for ((i = ${#xvfb_pids[@]} - 1; i >= 0; i--)); do kill "${xvfb_pids[$i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "$xvfb_home" ] && rm -rf "$xvfb_home"
}

# xvfb_display WxHxDEPTH [PREFIX...]: one more X server, started through PREFIX when
# given (a command that runs its arguments, e.g. inside a cgroup), on a display number
# it picks itself (no clash with other sessions on the machine). Sets xvfb_last_display
# once the server accepts clients.
xvfb_display() {
  local size=$1; shift
  local numberFile
  numberFile="$(mktemp -p "$xvfb_home")"
  "$@" Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp 3>"$numberFile" >/dev/null 2>&1 &
  xvfb_track $!
  local i
  for ((i = 0; i < 100; i++)); do
    if [ -s "$numberFile" ]; then
      xvfb_last_display=":$(head -n1 "$numberFile")"
      return 0
    fi
    sleep 0.1
  done
  echo "Xvfb did not start" >&2
  return 1
}

# xvfb_start WxHxDEPTH [PREFIX...]: a fresh home and an X server for the session.
xvfb_start() {
  xvfb_home="$(mktemp -d)"
  trap xvfb_cleanup EXIT
  export HOME="$xvfb_home" XDG_CONFIG_HOME="$xvfb_home/.config" XDG_CACHE_HOME="$xvfb_home/.cache"
  export XDG_DATA_HOME="$xvfb_home/.local/share"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME"
  xvfb_display "$@"
  export DISPLAY="$xvfb_last_display"
  # Services the bus starts (xfconfd, dconf) keep their files in the session's home too.
  if [ -n "${XVFB_OWN_BUS:-}" ]; then
    dbus-update-activation-environment HOME XDG_CONFIG_HOME XDG_CACHE_HOME XDG_DATA_HOME DISPLAY
  fi
}

# xvfb_shot FILE.png: the root window through xwd, converted without further tools.
xvfb_shot() {
  xwd -root -silent -display "$DISPLAY" > "$xvfb_home/shot.xwd"
  python3 - "$xvfb_home/shot.xwd" "$1" <<'PY'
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
}
