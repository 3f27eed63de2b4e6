#!/usr/bin/env bash
# Checks built packages the way Debian's tools and a user meet them:
#   scripts/package-check.sh build/package/brimlo_*.deb build/package/brimlo-server_*.deb
# lintian (no errors), the AppStream metainfo, desktop entry and icons; then, in a fresh
# minimal Debian 12 root made by mmdebstrap from Debian's archive: both installed with
# apt (which must pull in every dependency), the installed brimlo asked for its version
# and one label line (no display, piped), both removed and purged, and nothing of them
# left behind. Needs root (the fresh root is made and entered with chroot).
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: scripts/package-check.sh BRIMLO.deb BRIMLO-SERVER.deb" >&2; exit 2; }
deb=$(realpath "$1")
serverDeb=$(realpath "$2")
[ "$(id -u)" -eq 0 ] || { echo "package-check.sh makes a Debian root with chroot: run it as root" >&2; exit 2; }
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
step() { printf '== %s\n' "$*"; }

step "lintian"
lintian --fail-on error --info "$deb" "$serverDeb"

step "dependencies"
# The windows need Qt's Wayland plugin in a Wayland session without XWayland.
dpkg-deb -f "$deb" Depends | tr ',' '\n' | grep -qx ' *qt6-wayland' ||
  { echo "brimlo does not depend on qt6-wayland: $(dpkg-deb -f "$deb" Depends)" >&2; exit 1; }

step "contents"
dpkg-deb -x "$deb" "$work/brimlo"
appstreamcli validate --pedantic --no-net "$work/brimlo/usr/share/metainfo/com.brimlo.app.metainfo.xml"
desktop-file-validate "$work/brimlo/usr/share/applications/com.brimlo.app.desktop"
for size in 16 22 24 32 48 64 128 256 512; do
  icon="$work/brimlo/usr/share/icons/hicolor/${size}x${size}/apps/com.brimlo.app.png"
  [ -s "$icon" ] || { echo "missing icon: $icon" >&2; exit 1; }
done

step "a fresh Debian 12 root: install, run, remove, purge"
mkdir -p "$work/debs"
cp "$deb" "$serverDeb" "$work/debs/"
version=$(dpkg-deb -f "$deb" Version)
mirror=${BRIMLO_DEBIAN_MIRROR:-http://deb.debian.org/debian}
security=${BRIMLO_DEBIAN_SECURITY:-http://deb.debian.org/debian-security}
mmdebstrap --variant=apt --mode=root --quiet \
  --customize-hook="mkdir -p \"\$1/debs\" && cp $work/debs/*.deb \"\$1/debs/\"" \
  --customize-hook="BRIMLO_VERSION=$version $here/package-check-root.sh \"\$1\"" \
  bookworm "$work/root.tar" \
  "deb $mirror bookworm main" "deb $mirror bookworm-updates main" "deb $security bookworm-security main"
echo "package check passed: $(basename "$deb"), $(basename "$serverDeb")"
