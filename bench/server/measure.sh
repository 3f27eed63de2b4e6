#!/usr/bin/env bash
# Measures the metrics server beside prometheus-node-exporter on this machine:
# CPU time per served sample and per /metrics scrape, resident memory, /json
# latency, stop time.
# Usage: bench/server/measure.sh [seconds]   (MACMON=path overrides the binary)
set -euo pipefail
cd "$(dirname "$0")/../.."

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

if ! command -v prometheus-node-exporter >/dev/null; then
  echo "Installing prometheus-node-exporter from Debian's packages..."
  sudo_if_needed apt-get update -qq
  # The package's service does not start without systemd, which is what we want.
  DEBIAN_FRONTEND=noninteractive sudo_if_needed apt-get install -y -qq --no-install-recommends prometheus-node-exporter
fi
if ! command -v python3 >/dev/null; then
  sudo_if_needed apt-get install -y -qq --no-install-recommends python3
fi

macmon="${MACMON:-build/dev/Brimlo.app/Contents/MacOS/macmon}"
[ -d build/dev ] || cmake --preset dev >/dev/null
cmake --build --preset dev --target wake_floor -j2 >/dev/null
if [ -z "${MACMON:-}" ]; then
  cmake --build --preset dev --target macmon -j2 >/dev/null
fi
exec python3 bench/server/measure.py "$macmon" "$(command -v prometheus-node-exporter)" "${1:-60}" \
  build/dev/bench/server/wake_floor
