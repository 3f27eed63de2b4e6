#!/usr/bin/env bash
# Builds Brimlo's Debian packages from the committed tree into build/package/ and prints
# the path of brimlo_*.deb as its last line.
#
#   scripts/package.sh           build brimlo_<version>_<arch>.deb and brimlo-server_…deb
#   scripts/package.sh --check   build, then lintian, appstreamcli, desktop-file-validate,
#                                install with apt, run the installed brimlo, remove, purge,
#                                and check that nothing of the packages is left (root only:
#                                it installs on this machine)
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
check=false
case "${1:-}" in
"") ;;
--check) check=true ;;
*) echo "usage: scripts/package.sh [--check]" >&2; exit 2 ;;
esac

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
need=(dpkg-dev debhelper fakeroot cmake ninja-build pkg-config qt6-base-dev libgl-dev libglib2.0-dev libdbus-1-dev)
$check && need+=(lintian appstream desktop-file-utils iproute2 mmdebstrap)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# The version and release date have one home, the top CMakeLists.txt; the Debian
# changelog is written from them.
version=$(sed -n 's/^project(Brimlo VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
released=$(sed -n 's/^set(BRIMLO_RELEASE_DATE "\([0-9-]*\)")/\1/p' CMakeLists.txt)
[ -n "$version" ] && [ -n "$released" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }

out=$top/build/package
src=$out/brimlo-$version
rm -rf "$out"
mkdir -p "$src"
# The committed files only (as a clean clone has them), with their working-tree contents.
if git rev-parse --git-dir >/dev/null 2>&1; then
  git ls-files -z | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
    tar --null -T - -cf - | tar -xf - -C "$src"
else
  tar --exclude=./build -cf - . | tar -xf - -C "$src"
fi
cat >"$src/debian/changelog" <<EOF
brimlo ($version) unstable; urgency=medium

  * Brimlo $version.

 -- Harrowfen <brimlo@harrowfen.com>  $(date -R -u -d "$released 12:00")
EOF

# A repeated build reuses its compilations when ccache is there.
command -v ccache >/dev/null && export CMAKE_CXX_COMPILER_LAUNCHER=ccache
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) ${DEB_BUILD_OPTIONS:-}" \
  dpkg-buildpackage -b -us -uc >"$out/build.log" 2>&1) || { tail -n 40 "$out/build.log" >&2; exit 1; }
rm -rf "$src"

arch=$(dpkg --print-architecture)
deb=$out/brimlo_${version}_${arch}.deb
serverDeb=$out/brimlo-server_${version}_${arch}.deb
[ -f "$deb" ] && [ -f "$serverDeb" ] || { echo "dpkg-buildpackage made no brimlo .deb" >&2; exit 1; }

if $check; then
  "$top/scripts/package-check.sh" "$deb" "$serverDeb" >&2
fi
echo "$deb"
