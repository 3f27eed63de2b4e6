#!/usr/bin/env bash
# What the open dashboard costs: Brimlo with its dashboard visible at the 1 s interval
# under Xvfb, side by side with GNOME System Monitor's Resources tab at its own 1 s
# update; then the dashboard hidden again, against the panel-only figure measured first.
# CPU is % of one core over the window; RSS is resident memory at its end.
# Usage: bench/dashboard/visible_cpu.sh [build-dir] [seconds]   (defaults: build/dev, 60)
# Port 19191 is global: with another Brimlo running, give the run its own loopback:
#   unshare -n sh -c "ip link set lo up; bench/dashboard/visible_cpu.sh"
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/dev}"
seconds="${2:-60}"
app="$PWD/$build/Brimlo.app/Contents/MacOS/brimlo"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }

missing=()
for p in xvfb gnome-system-monitor libglib2.0-bin; do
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
display=":$((80 + RANDOM % 9))"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; rm -rf "$home"; }
trap cleanup EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" DISPLAY="$display"
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME/brimlo" "$XDG_CONFIG_HOME/glib-2.0/settings"
printf '[General]\nbrimlo.intervalMs=1000\nbrimlo.onboardingDone=true\n' > "$XDG_CONFIG_HOME/brimlo/brimlo.conf"
# GNOME System Monitor opens on its Resources tab and redraws its graphs once a second.
cat > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<'INI'
[org/gnome/gnome-system-monitor]
current-tab='resources'
graph-update-interval=1000
update-interval=1000
INI

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
sleep 2

"$app" >/dev/null 2>&1 & brimlo=$!; pids+=($brimlo)
hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
rss_mb() { awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$1/status" 2>/dev/null || echo "-"; }
child_named() {
  for d in /proc/[0-9]*; do
    if [ "$(cat "$d/comm" 2>/dev/null)" = "$2" ] && [ "$(awk '{print $4}' "$d/stat" 2>/dev/null)" = "$1" ]; then
      basename "$d"
    fi
  done | head -n1
}
calc() { awk "BEGIN { print $1 }"; }
# measure LABEL PID...: CPU of each over the window, RSS at its end.
measure() {
  local label=$1; shift
  local -a t0=() t1=()
  for p in "$@"; do t0+=("$(ticks "$p")"); done
  local s0; s0=$(date +%s.%N)
  sleep "$seconds"
  for p in "$@"; do t1+=("$(ticks "$p")"); done
  local el; el=$(calc "$(date +%s.%N) - $s0")
  local i=0
  for p in "$@"; do
    printf '%-34s %-22s cpu %6.3f %%   rss %6s MB\n' "$label" "$(cat "/proc/$p/comm" 2>/dev/null)" \
      "$(calc "(${t1[$i]} - ${t0[$i]}) / $hz / $el * 100")" "$(rss_mb "$p")"
    i=$((i + 1))
  done
}
# A left click on Brimlo's panel item: Activate on its StatusNotifierItem.
click_item() {
  local name
  name=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
           --method org.freedesktop.DBus.ListNames | grep -o "org.kde.StatusNotifierItem-$brimlo-[0-9]*" | head -n1)
  [ -n "$name" ] || { echo "Brimlo's status item is not on the bus" >&2; exit 1; }
  gdbus call --session --dest "$name" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
}

sleep 6
server=$(child_named "$brimlo" macmon)
[ -n "$server" ] || echo "note: the metrics server is not running (is it in the application folder?)" >&2
echo "window: $seconds s each"
measure "panel only (dashboard never opened)" "$brimlo" ${server:+"$server"}

click_item
GSETTINGS_BACKEND=keyfile gnome-system-monitor >/dev/null 2>&1 & gsm=$!; pids+=($gsm)
sleep 6
measure "dashboard visible / GSM Resources" "$brimlo" ${server:+"$server"} "$gsm"

click_item
kill "$gsm" 2>/dev/null || true
sleep 4
measure "dashboard hidden again" "$brimlo" ${server:+"$server"}
