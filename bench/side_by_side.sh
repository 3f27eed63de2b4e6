#!/usr/bin/env bash
# Brimlo and its server beside conky-cli, and the server beside
# prometheus-node-exporter, in one run, each program in a cgroup of its own.
# Usage: bench/side_by_side.sh [seconds] [rounds] [--idle]   (BUILD=dir picks the build, default build/dev)
# Runs as root (cgroups, network namespaces); see side_by_side.py for what is measured.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD:-build/dev}"

need=()
command -v conky >/dev/null || need+=(conky-cli)
command -v prometheus-node-exporter >/dev/null || need+=(prometheus-node-exporter)
command -v dbus-daemon >/dev/null || need+=(dbus)
command -v unshare >/dev/null || need+=(util-linux)
command -v ip >/dev/null || need+=(iproute2)
if [ ${#need[@]} -gt 0 ]; then
  echo "Installing ${need[*]} from Debian's packages..."
  apt-get -o DPkg::Lock::Timeout=300 update -qq
  # Without systemd the exporter's service does not start, which is what we want.
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
if [ -z "${BUILD:-}" ]; then
  [ -d "$build" ] || cmake --preset dev >/dev/null
  cmake --build "$build" --target brimlo macmon sni_host wake_floor -- -j2 >/dev/null
fi
exec python3 bench/side_by_side.py --build "$build" --seconds "${1:-120}" --rounds "${2:-1}" "${@:3}"
