#!/usr/bin/env bash
# Records this machine's GPU and NPU files for a bug report, as a recorded machine
# of tests/server/fixtures: DEST/root (scripts/record-fixture.sh, plus the DRM clients
# of the processes this user may look into: their descriptors' links and fdinfo) and
# DEST/later, the counters a second on. Command lines are not recorded, only each
# client's program name. Run as root to record every user's clients and RAPL.
# Usage: scripts/record-gpu-tree.sh DEST
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DEST" >&2; exit 2; }
dest=$1
here=$(cd "$(dirname "$0")" && pwd)
"$here/record-fixture.sh" "$dest/root" >/dev/null
dest=$(cd "$dest" && pwd)

# clients TREE: each DRM descriptor's link and fdinfo, and the program's name.
clients() {
  local to=$1 fd pid target
  for fd in /proc/[0-9]*/fd/*; do
    target=$(readlink "$fd" 2>/dev/null) || continue
    case $target in /dev/dri/*) ;; *) continue ;; esac
    pid=${fd#/proc/}
    pid=${pid%%/*}
    mkdir -p "$to/proc/$pid/fd" "$to/proc/$pid/fdinfo"
    ln -sfn "$target" "$to/proc/$pid/fd/${fd##*/}"
    cp "/proc/$pid/fdinfo/${fd##*/}" "$to/proc/$pid/fdinfo/" 2>/dev/null || true
    [ -e "$to/proc/$pid/cmdline" ] || printf '%s\0' "$(cat "/proc/$pid/comm" 2>/dev/null)" >"$to/proc/$pid/cmdline"
  done
}

# counters TREE: what moves between two readings.
counters() {
  local to=$1 f
  for f in /proc/stat /proc/loadavg /sys/class/powercap/intel-rapl:*/energy_uj \
           /sys/class/accel/accel*/device/npu_busy_time_us /sys/class/drm/card*/device/hwmon/hwmon*/energy*_input; do
    [ -r "$f" ] || continue
    mkdir -p "$to$(dirname "$f")"
    cp "$f" "$to$f" 2>/dev/null || true
  done
}

shopt -s nullglob
clients "$dest/root"
sleep 1
counters "$dest/later"
for info in "$dest"/root/proc/[0-9]*/fdinfo/*; do
  rel=${info#"$dest/root"}
  mkdir -p "$dest/later$(dirname "$rel")"
  cp "$rel" "$dest/later$rel" 2>/dev/null || echo "${rel#/}" | cut -d/ -f1-2 >>"$dest/later.gone"
done
[ -f "$dest/later.gone" ] && sort -u -o "$dest/later.gone" "$dest/later.gone"
echo "recorded $(find "$dest" -type f | wc -l) files in $dest (root/ and, a second on, later/):"
echo "  brimlo-server serve --port 0 --procfs $dest/root/proc --sysfs $dest/root/sys"
