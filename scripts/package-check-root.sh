#!/usr/bin/env bash
# package-check-root.sh ROOT: the part of scripts/package-check.sh that runs against a
# fresh Debian root (mmdebstrap has mounted /proc, /sys and /dev in it), with the
# packages in ROOT/debs and BRIMLO_VERSION set.
set -euo pipefail
root=$1
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

before=$(mktemp)
after=$(mktemp)
trap 'rm -f "$before" "$after"' EXIT
in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /var/cache/apt -o -path /var/lib/apt/lists \
  -o -path /debs -o -path /tmp -o -path /var/log \) -prune -o -print | sort >"$before"

# apt as a user runs it: recommended packages come along.
debs=()
for f in "$root"/debs/*.deb; do debs+=("/debs/$(basename "$f")"); done
in_root apt-get install -y -q "${debs[@]}" >"$root/tmp/install.log" 2>&1 ||
  { cat "$root/tmp/install.log"; exit 1; }
echo "installed with $(grep -c '^Setting up' "$root/tmp/install.log") packages"
# Qt's Wayland platform plugin came along, for a session without XWayland.
ls "$root"/usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null ||
  { echo "no Qt Wayland platform plugin after installing brimlo" >&2; exit 1; }

got=$(in_root brimlo --version)
[ "$got" = "Brimlo $BRIMLO_VERSION" ] || { echo "brimlo --version said '$got'" >&2; exit 1; }
got=$(in_root brimlo-server --version)
case "$got" in *" $BRIMLO_VERSION "*) ;; *) echo "brimlo-server --version said '$got'" >&2; exit 1 ;; esac

# Pipe mode with no display or session bus, on a loopback of its own (port 19191 free).
in_root mkdir -p /tmp/home/run
in_root chmod 700 /tmp/home/run
# The first line is the label before the first sample ("Brimlo"); the figures follow.
lines=$(unshare -n sh -c "ip link set lo up && chroot '$root' env -i PATH=/usr/bin:/bin HOME=/tmp/home \
  XDG_RUNTIME_DIR=/tmp/home/run timeout 20 brimlo | head -n3")
printf 'label lines from the installed brimlo:\n%s\n' "$lines"
grep -q '^CPU [0-9]' <<<"$lines" || { echo "no figures from the installed brimlo" >&2; exit 1; }
# The user's settings are the user's: they stay where they are.
rm -rf "$root/tmp/home"

in_root dpkg-query -L brimlo | sort -u >"$root/tmp/owned-brimlo"
in_root dpkg-query -L brimlo brimlo-server | sort -u >"$root/tmp/owned"
owned_left() {
  while IFS= read -r f; do [ -e "$root$f" ] && ! [ -d "$root$f" ] && echo "$f"; done <"$root/tmp/${1:-owned}"
  return 0
}
# The README's commands, as given there: remove brimlo, then purge brimlo-server.
in_root apt-get remove -y -q brimlo >"$root/tmp/remove.log" 2>&1 ||
  { cat "$root/tmp/remove.log"; exit 1; }
left=$(owned_left owned-brimlo)
[ -z "$left" ] || { printf 'left behind after remove:\n%s\n' "$left" >&2; exit 1; }
# Nothing of brimlo is left for a purge: dpkg has forgotten it (no "rc" state), so
# apt, which knew it only from its file, no longer does.
state=$(in_root dpkg-query -W -f='${db:Status-Abbrev}' brimlo 2>/dev/null || true)
[ -z "$state" ] || { echo "brimlo is '$state' after removal, not gone" >&2; exit 1; }
if in_root apt-get purge -y -q brimlo >"$root/tmp/purge-gone.log" 2>&1; then
  echo "apt purged a package it should no longer know" >&2; exit 1
fi
in_root apt-get purge -y -q brimlo-server >"$root/tmp/purge.log" 2>&1 ||
  { cat "$root/tmp/purge.log"; exit 1; }
in_root find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /var/cache/apt -o -path /var/lib/apt/lists \
  -o -path /debs -o -path /tmp -o -path /var/log \) -prune -o -print | sort >"$after"
# Every file the packages owned is gone (folders shared with others, like the icon
# theme's, stay), and nothing new anywhere names Brimlo (no enabled unit, no state).
left=$(owned_left
  comm -13 "$before" "$after" | grep -i brimlo | grep -v '^/var/lib/dpkg/' || true)
if [ -n "$left" ]; then
  printf 'left behind after purge:\n%s\n' "$left" >&2
  exit 1
fi
echo "apt remove brimlo, apt purge brimlo-server: nothing of them left"
