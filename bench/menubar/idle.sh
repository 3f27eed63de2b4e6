#!/usr/bin/env bash
# Measures Brimlo idle in the panel at the default interval, dashboard never opened:
# the app's and the server's CPU (% of one core, averaged) and resident memory.
# Usage: bench/menubar/idle.sh [build-dir | application-folder] [seconds]
#        (defaults: build/dev, 60)
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/dev}"
seconds="${2:-60}"
app="$build/Brimlo.app/Contents/MacOS/brimlo"
[ -x "$build/Contents/MacOS/brimlo" ] && app="$build/Contents/MacOS/brimlo"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }

if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
  exec dbus-run-session -- "$0" "$@"
fi

home="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" "$app" 2>/dev/null &
pid=$!

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
rss_mb() { awk '/^VmRSS:/ {printf "%.1f", $2 / 1024}' "/proc/$1/status" 2>/dev/null || echo "-"; }
server_pid() {
  for d in /proc/[0-9]*; do
    if [ "$(cat "$d/comm" 2>/dev/null)" = macmon ] && [ "$(awk '{print $4}' "$d/stat" 2>/dev/null)" = "$pid" ]; then
      basename "$d"
    fi
  done | head -n1
}

# Let start-up (server launch, first polls) settle before measuring.
sleep 5
spid="$(server_pid)"
a0=$(ticks "$pid"); s0=0; [ -n "$spid" ] && s0=$(ticks "$spid")
t0=$(date +%s.%N)
sleep "$seconds"
a1=$(ticks "$pid"); s1=0; [ -n "$spid" ] && s1=$(ticks "$spid")
t1=$(date +%s.%N)

calc() { awk "BEGIN { print $1 }"; }
elapsed=$(calc "$t1 - $t0")
printf 'window        %.1f s\n' "$elapsed"
printf 'brimlo        cpu %.3f %%   rss %s MB\n' "$(calc "($a1 - $a0) / $hz / $elapsed * 100")" "$(rss_mb "$pid")"
if [ -n "$spid" ]; then
  printf 'macmon        cpu %.3f %%   rss %s MB\n' "$(calc "($s1 - $s0) / $hz / $elapsed * 100")" "$(rss_mb "$spid")"
else
  echo "macmon        not running (is it in the application folder?)"
fi
