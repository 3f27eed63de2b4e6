#!/usr/bin/env bash
# install_layout_test.sh BUILD_DIR SOURCE_DIR: installs the build into a temporary root
# as a package would (prefix /usr) and checks what lands where, and what the Debian
# package must bring along.
set -euo pipefail
build=$1
source=$2
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null

app=$root/usr/lib/brimlo/Brimlo.app/Contents
for f in "$app/MacOS/brimlo" "$app/MacOS/brimlo-web-get" "$app/MacOS/macmon" "$root/usr/bin/brimlo-server"; do
  [ -x "$f" ] || fail "not installed or not executable: ${f#"$root"}"
done
[ -f "$app/Info.plist" ] || fail "no Info.plist in the application folder"
# The launcher points into the folder by a relative link, so the tree can move as a whole.
[ "$(readlink "$root/usr/bin/brimlo")" = ../lib/brimlo/Brimlo.app/Contents/MacOS/brimlo ] ||
  fail "usr/bin/brimlo is not the relative link into the application folder"

# One version: the folder's Info.plist, brimlo --version, the AppStream release, the manual.
version=$("$app/MacOS/brimlo" --version | sed -n 's/^Brimlo //p')
[ -n "$version" ] || fail "brimlo --version printed no version"
grep -q "<string>$version</string>" "$app/Info.plist" || fail "Info.plist does not carry $version"
metainfo=$root/usr/share/metainfo/com.brimlo.app.metainfo.xml
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo's release is not $version"
for page in brimlo brimlo-server; do
  grep -q "\"Brimlo $version\"" "$root/usr/share/man/man1/$page.1" || fail "$page(1) is not for $version"
done

desktop=$root/usr/share/applications/com.brimlo.app.desktop
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
appstreamcli validate --pedantic --no-net "$metainfo" >/dev/null || {
  appstreamcli validate --pedantic --no-net "$metainfo" >&2
  fail "metainfo does not validate"
}
grep -q '<launchable type="desktop-id">com.brimlo.app.desktop</launchable>' "$metainfo" ||
  fail "the metainfo does not launch the desktop entry"
grep -q '^Exec=brimlo$' "$desktop" || fail "the desktop entry does not run brimlo"

for size in 16 22 24 32 48 64 128 256 512; do
  icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/com.brimlo.app.png
  [ -s "$icon" ] || fail "no ${size}px icon"
  # PNG width and height sit at bytes 16-23 of the header.
  dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}px icon is $dims"
done
# In a Wayland session without XWayland the windows need Qt's Wayland platform plugin,
# which Qt's base package does not hold.
depends=$(awk '/^Package: brimlo$/ {p = 1; next} /^Package:/ {p = 0} p && /^Depends:/ {d = 1} p && d {print} p && d && !/,$/ {d = 0}' \
  "$source/debian/control")
grep -qw 'qt6-wayland' <<<"$depends" || fail "the brimlo package does not depend on qt6-wayland: $depends"

echo "install layout ok: version $version"
