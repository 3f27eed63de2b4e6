#!/usr/bin/env bash
# CPU use of the engine alone while it polls a live server every second.
# Usage: bench/monitor/engine_cpu.sh [build-dir] [seconds] [server]
# The server defaults to the built bundle's macmon, else the test stand-in.
set -euo pipefail
build="${1:-build/dev}"
seconds="${2:-60}"
server="${3:-}"
if [ -z "$server" ]; then
  if [ -x "$build/Brimlo.app/Contents/MacOS/macmon" ]; then
    server="$build/Brimlo.app/Contents/MacOS/macmon"
  else
    server="$build/tests/engine/fake_macmon"
  fi
fi
here="$(cd "$(dirname "$0")" && pwd)"

bundle="$(mktemp -d)/Brimlo.app"
trap 'rm -rf "$(dirname "$bundle")"' EXIT
mkdir -p "$bundle/Contents/MacOS"
cp "$server" "$bundle/Contents/MacOS/macmon"
cp "$here/../../tests/engine/fixtures/sample.json" "$bundle/Contents/MacOS/sample.json"
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"

echo "server: $server, port $port, ${seconds} s at 1 s"
# /usr/bin/time (Debian package "time", 10 ms ticks) cross-checks the engine's own exact figures.
# QT_NO_GLIB=1 measures with Qt's own Unix event dispatcher instead.
timer=()
[ -x /usr/bin/time ] && timer=(/usr/bin/time -v)
QT_QPA_PLATFORM=offscreen "${timer[@]}" "$build/bench/monitor/engine_soak" "$bundle" "$seconds" "$port" 2>&1 |
  grep -E "wall|engine CPU|polling only|thread|User time|System time|Maximum resident"
