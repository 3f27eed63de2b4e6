#!/bin/sh
# The service unit as systemd reads it, with the built server in place of the
# installed one: it verifies cleanly and its exposure stays at or below 1.5.
# Usage: verify_unit.sh UNIT SERVER
set -eu
unit=$1 server=$2
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "SKIPPED: systemd-analyze is not installed"
  exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sed "s#^ExecStart=/usr/bin/brimlo-server #ExecStart=$server #" "$unit" >"$dir/brimlo-server.service"
grep -q "^ExecStart=$server " "$dir/brimlo-server.service"
out=$(systemd-analyze verify "$dir/brimlo-server.service" 2>&1)
if [ -n "$out" ]; then
  echo "$out"
  exit 1
fi
status=0
report=$(systemd-analyze security --offline=true --threshold=15 "$dir/brimlo-server.service") || status=$?
echo "$report" | tail -n 1
exit $status
