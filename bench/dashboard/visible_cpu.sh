#!/usr/bin/env bash
# What the open dashboard costs: Brimlo with its dashboard visible at the 1 s interval
# under Xvfb, side by side in the same window of time with GNOME System Monitor's
# Resources tab at its own 1 s update; then the dashboard hidden again, against the
# panel-only figure measured first. Each program runs in its own cgroup with its own X
# server: GTK draws much of its window inside the X server, Qt draws in the program and
# sends the pixels, so only the program plus its server compares like with like. Both
# figures are printed, with Brimlo's metrics server in Brimlo's group. CPU is % of one
# core over the window; RSS is resident memory at its end (X servers left out).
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
# "${into[@]}" GROUP-DIR CMD...: runs CMD inside the group (its children stay there too).
# shellcheck disable=SC2016
into=(sh -c 'echo $$ > "$1/cgroup.procs"; shift; exec "$@"' sh)
# in_group NAME CMD...: starts CMD in the background inside the group.
in_group() {
  local group=$1; shift
  "${into[@]}" "$cg_root/$group" "$@" >/dev/null 2>&1 &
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

# The X servers start inside the groups too.
xvfb_start 1280x800x24 "${into[@]}" "$cg_root/brimlo"
xvfb_display 1280x800x24 "${into[@]}" "$cg_root/gsm"
gsm_display=$xvfb_last_display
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

# measure LABEL GROUP...: each group's CPU over the window (from the cgroup) and that of
# each of its processes, RSS at the end; the groups' figures stay in cpu_GROUP and
# cpu_GROUP_own (without its X server).
measure() {
  local label=$1; shift
  local -a u0=() u1=()
  local -A t0=() t1=()
  local g p
  for g in "$@"; do
    u0+=("$(usage_ns "$cg_root/$g")")
    while read -r p; do t0[$p]=$(pid_ticks "$p"); done < "$cg_root/$g/cgroup.procs"
  done
  local s0; s0=$(date +%s.%N)
  sleep "$seconds"
  for g in "$@"; do
    u1+=("$(usage_ns "$cg_root/$g")")
    while read -r p; do t1[$p]=$(pid_ticks "$p"); done < "$cg_root/$g/cgroup.procs"
  done
  local el; el=$(calc "$(date +%s.%N) - $s0")
  echo "$label  (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  local i=0
  for g in "$@"; do
    local total; total=$(calc "(${u1[$i]} - ${u0[$i]}) / 1e9 / $el * 100")
    local xcpu=0 rsspids=()
    while read -r p; do
      local name; name=$(cat "/proc/$p/comm" 2>/dev/null || echo gone)
      local cpu; cpu=$(calc "(${t1[$p]:-0} - ${t0[$p]:-0}) / $hz / $el * 100")
      if [ "$name" = Xvfb ]; then
        xcpu=$cpu
        printf '    %-32s cpu %6s %%\n' "its X server" "$cpu"
      else
        rsspids+=("$p")
        printf '    %-32s cpu %6s %%   rss %6s MB\n' "$name" "$cpu" "$(rss_mb "$p")"
      fi
    done < "$cg_root/$g/cgroup.procs"
    local own; own=$(calc "$total - $xcpu")
    printf '  %-34s cpu %6s %% with its X server, %6s %% without   rss %6s MB\n' \
      "${names[$g]}" "$total" "$own" "$(rss_mb "${rsspids[@]}")"
    eval "cpu_$g=$total cpu_${g}_own=$own"
    i=$((i + 1))
  done
}
declare -A names=([brimlo]="Brimlo" [gsm]="GNOME System Monitor")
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
GSETTINGS_BACKEND=keyfile DISPLAY=$gsm_display in_group gsm gnome-system-monitor
sleep 6
measure "dashboard visible, side by side with GNOME System Monitor's Resources tab" brimlo gsm
# shellcheck disable=SC2154
compare() { awk -v b="$1" -v g="$2" 'BEGIN { print (b < g ? "less" : "more") }'; }
# shellcheck disable=SC2154
{
  echo "  => with the X servers: Brimlo $cpu_brimlo % vs GNOME System Monitor $cpu_gsm %:" \
    "Brimlo costs $(compare "$cpu_brimlo" "$cpu_gsm")"
  echo "  => the programs alone: Brimlo $cpu_brimlo_own % vs GNOME System Monitor $cpu_gsm_own %:" \
    "Brimlo costs $(compare "$cpu_brimlo_own" "$cpu_gsm_own")"
}
if [ -n "$shot" ]; then
  xvfb_shot "${shot%.png}-brimlo.png"
  DISPLAY=$gsm_display xvfb_shot "${shot%.png}-gsm.png"
  echo "  screenshots: ${shot%.png}-brimlo.png ${shot%.png}-gsm.png"
fi

dashboard no
while read -r p; do kill "$p" 2>/dev/null || true; done < "$cg_root/gsm/cgroup.procs"
sleep 4
measure "dashboard hidden again" brimlo
