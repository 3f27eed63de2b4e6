#!/usr/bin/env bash
# What the open dashboard costs: Brimlo with its dashboard visible at the 1 s interval
# under Xvfb, side by side in the same window of time with GNOME System Monitor's
# Resources tab at its own 1 s update; then the dashboard hidden again, against the
# panel-only figure measured first. Each program runs in its own cgroup, so Brimlo's
# figure includes its metrics server. CPU is % of one core over the window; RSS is the
# resident memory of the group at its end.
# Usage: bench/dashboard/visible_cpu.sh [build-dir] [seconds] [screenshot.png]
#        (defaults: build/dev, 60, none)
# Port 19191 is global: with another Brimlo running, give the run its own loopback:
#   unshare -n sh -c "ip link set lo up; bench/dashboard/visible_cpu.sh"
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/dev}"
seconds="${2:-60}"
shot="${3:+$(realpath -m "$3")}"
app="$(realpath -m "$build")/Brimlo.app/Contents/MacOS/brimlo"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }

source scripts/xvfb-session.sh
xvfb_need_packages xvfb gnome-system-monitor libglib2.0-bin x11-apps xdotool
xvfb_own_bus "$@"

# One cgroup per program (cgroup v2 where this kernel has it, else v1's cpuacct).
cg_root=""
for base in /sys/fs/cgroup/unified /sys/fs/cgroup /sys/fs/cgroup/cpuacct; do
  if [ -f "$base/cgroup.procs" ] && mkdir "$base/brimlo-bench-$$" 2>/dev/null; then
    cg_root="$base/brimlo-bench-$$"
    break
  fi
done
[ -n "$cg_root" ] || { echo "no writable cgroup hierarchy (run as root)" >&2; exit 1; }
mkdir "$cg_root/brimlo" "$cg_root/gsm"
xvfb_before_exit() {
  local g p
  for g in brimlo gsm; do
    while read -r p; do kill "$p" 2>/dev/null || true; done < "$cg_root/$g/cgroup.procs"
  done
  sleep 0.5
  rmdir "$cg_root/brimlo" "$cg_root/gsm" "$cg_root" 2>/dev/null || true
}
# in_group NAME CMD...: starts CMD inside the group (its children stay there too).
in_group() {
  local group=$1; shift
  sh -c 'echo $$ > "$1/cgroup.procs"; shift; exec "$@"' sh "$cg_root/$group" "$@" >/dev/null 2>&1 &
  xvfb_track $!
}
usage_ns() {
  if [ -f "$1/cpu.stat" ]; then awk '/^usage_usec/ {printf "%.0f", $2 * 1000}' "$1/cpu.stat"; else cat "$1/cpuacct.usage"; fi
}
rss_mb() {
  local kb=0 p
  for p in "$@"; do kb=$((kb + $(awk '/^VmRSS:/ {print $2}' "/proc/$p/status" 2>/dev/null || echo 0))); done
  awk -v kb="$kb" 'BEGIN { printf "%.1f", kb / 1024 }'
}
pid_ticks() { awk '{print $14 + $15}' "/proc/$1/stat" 2>/dev/null || echo 0; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

xvfb_start 1280x800x24
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME/brimlo" "$XDG_CONFIG_HOME/glib-2.0/settings"
printf '[General]\nbrimlo.intervalMs=1000\nbrimlo.onboardingDone=true\n' > "$XDG_CONFIG_HOME/brimlo/brimlo.conf"
# GNOME System Monitor opens on its Resources tab and redraws its graphs once a second.
cat > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<'INI'
[org/gnome/gnome-system-monitor]
current-tab='resources'
graph-update-interval=1000
update-interval=1000
INI

in_group brimlo "$app"
sleep 1
brimlo=${xvfb_pids[${#xvfb_pids[@]} - 1]}
hz=$(getconf CLK_TCK)

# measure LABEL GROUP...: each group's CPU over the window, the app process on its own,
# and the group's RSS at the end.
measure() {
  local label=$1; shift
  local -a u0=() u1=()
  local g a0 a1
  for g in "$@"; do u0+=("$(usage_ns "$cg_root/$g")"); done
  a0=$(pid_ticks "$brimlo")
  local s0; s0=$(date +%s.%N)
  sleep "$seconds"
  for g in "$@"; do u1+=("$(usage_ns "$cg_root/$g")"); done
  a1=$(pid_ticks "$brimlo")
  local el; el=$(calc "$(date +%s.%N) - $s0")
  local i=0
  echo "$label  (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  for g in "$@"; do
    local -a procs
    mapfile -t procs < "$cg_root/$g/cgroup.procs"
    local names; names=$(for p in "${procs[@]}"; do cat "/proc/$p/comm" 2>/dev/null; done | paste -sd+)
    local cpu; cpu=$(calc "(${u1[$i]} - ${u0[$i]}) / 1e9 / $el * 100")
    printf '  %-34s cpu %6s %%   rss %6s MB\n' "$names" "$cpu" "$(rss_mb "${procs[@]}")"
    eval "cpu_$g=$cpu"
    i=$((i + 1))
  done
  printf '  %-34s cpu %6s %%   rss %6s MB\n' "  of which brimlo alone" \
    "$(calc "($a1 - $a0) / $hz / $el * 100")" "$(rss_mb "$brimlo")"
}
# A left click on Brimlo's panel item: Activate on its StatusNotifierItem (a toggle).
click_item() {
  local name
  name=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
           --method org.freedesktop.DBus.ListNames | grep -o "org.kde.StatusNotifierItem-$brimlo-[0-9]*" | head -n1)
  [ -n "$name" ] || { echo "Brimlo's status item is not on the bus" >&2; exit 1; }
  gdbus call --session --dest "$name" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.Activate 0 0 >/dev/null
}

dashboard_shown() { xdotool search --onlyvisible --pid "$brimlo" --name Brimlo >/dev/null 2>&1; }
# dashboard yes|no: clicks the item when the window is not as wanted, and waits for it.
dashboard() {
  local want=$1 i
  for ((i = 0; i < 50; i++)); do
    if dashboard_shown; then [ "$want" = yes ] && return 0; else [ "$want" = no ] && return 0; fi
    [ $((i % 20)) -eq 0 ] && click_item
    sleep 0.2
  done
  echo "the dashboard did not turn $want" >&2
  exit 1
}

sleep 5
# Started by hand, Brimlo opens its dashboard at once: close it for the panel-only figure.
dashboard no
grep -qx macmon <(while read -r p; do cat "/proc/$p/comm"; done < "$cg_root/brimlo/cgroup.procs") ||
  echo "note: the metrics server is not running (is it in the application folder?)" >&2
echo "window: $seconds s each; $(nproc) cores"
measure "panel only (dashboard never opened)" brimlo

dashboard yes
GSETTINGS_BACKEND=keyfile in_group gsm gnome-system-monitor
sleep 6
measure "dashboard visible, side by side with GNOME System Monitor's Resources tab" brimlo gsm
# shellcheck disable=SC2154
verdict=$(awk -v b="$cpu_brimlo" -v g="$cpu_gsm" 'BEGIN { print (b < g ? "less" : "more") }')
echo "  => Brimlo ${cpu_brimlo} % vs GNOME System Monitor ${cpu_gsm} %: Brimlo costs $verdict"
[ -n "$shot" ] && xvfb_shot "$shot" && echo "  screenshot: $shot"

dashboard no
while read -r p; do kill "$p" 2>/dev/null || true; done < "$cg_root/gsm/cgroup.procs"
sleep 4
measure "dashboard hidden again" brimlo
