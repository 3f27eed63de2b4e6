#!/usr/bin/env bash
# Installs the Debian packages Brimlo needs to build and test; with "run", also what
# it needs on a desktop; with "fuzz", the compiler of the fuzz targets.
# Usage: scripts/setup.sh [run|fuzz]
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  # The update check speaks HTTPS: Qt's TLS backend loads OpenSSL at run time and
  # trusts the system's certificate authorities.
  libqt6network6 libssl3 ca-certificates
  # Desktop entries are found and launched the way the desktops do it, with GIO.
  libglib2.0-dev
  # The label's signal is written to the bus with libdbus, which Qt's D-Bus module uses too.
  libdbus-1-dev
  libgtest-dev libbenchmark-dev
  # The figures are checked under a German locale, built by the test from these sources.
  locales
  dbus dbus-bin
  python3
  # The terminal dashboard's tests read the screen back through a terminal emulator library.
  python3-pyte
  # ... each run in a network namespace of its own, its loopback brought up with ip.
  iproute2
  desktop-file-utils libglib2.0-bin
  # The install test validates the AppStream metainfo as software centres read it.
  appstream
  # The server's metrics are tested under Prometheus itself and checked with promtool.
  prometheus
)
if [ "${1:-}" = run ]; then
  # The label and the menus show emoji (battery, plug, charging); without a colour
  # emoji font Qt draws them as empty boxes. The tests read texts, not glyphs.
  packages+=(fonts-noto-color-emoji)
  # A Wayland session without XWayland (sway, other wlroots compositors) needs Qt's
  # Wayland platform plugin for the windows.
  packages+=(qt6-wayland)
fi
if [ "${1:-}" = fuzz ]; then
  # libFuzzer ships with clang's runtime libraries.
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
