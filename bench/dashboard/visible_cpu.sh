#!/usr/bin/env bash
# What the open dashboard costs: Brimlo with its dashboard visible at the 1 s interval
# under Xvfb, side by side in the same window of time with GNOME System Monitor's
# Resources tab redrawing once a second; then the dashboard hidden again, against the
# panel-only figure measured first. Each program runs in its own cgroup with its own X
# server: GTK draws much of its window inside the X server, Qt draws in the program and
# sends the pixels, so only the program plus its server compares like with like. Both
# figures are printed, with Brimlo's metrics server in Brimlo's group. CPU is % of one
# core over the window; RSS is resident memory at its end (X servers left out).
# Usage: bench/dashboard/visible_cpu.sh [build-dir] [seconds] [screenshot.png]
#        (defaults: build/dev, 60, none; the screenshots show what each side showed)
# GNOME System Monitor's cost grows with what its graphs hold (a line a CPU over 60
# points: just started it draws a few, after ten minutes all), the CPUs it sees, its
# window's size and the machine's load; the bench pins and prints them:
#   GSM_GRAPHS=full|fresh  full (the default): its graphs filled before the window, as
#                          after ten minutes open; fresh: started 6 s before the window
#   GSM_WINDOW=WxH         its window's size (default 700x500, its own first size)
#   CORES=N                both sides as on an N-core machine: a cpuset of the first N
#                          cores, and /proc/stat and /proc/cpuinfo of those (lxcfs)
#   LOAD=1                 bench/cpu_load.py beside them (0 to 360 ms of a core a second)
# Port 19191 is global: with another Brimlo running, give the run its own loopback:
#   unshare -n sh -c "ip link set lo up; bench/dashboard/visible_cpu.sh"
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/dev}"
seconds="${2:-60}"
shot="${3:+$(realpath -m "$3")}"
app="$(realpath -m "$build")/Brimlo.app/Contents/MacOS/brimlo"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }

graphs="${GSM_GRAPHS:-full}"
gsm_window="${GSM_WINDOW:-700x500}"
cores="${CORES:-0}"
case "$graphs" in full | fresh) ;; *) echo "GSM_GRAPHS is full or fresh" >&2; exit 1 ;; esac
[[ "$gsm_window" =~ ^[0-9]+x[0-9]+$ ]] || { echo "GSM_WINDOW is WIDTHxHEIGHT" >&2; exit 1; }

source scripts/xvfb-session.sh
source bench/dashboard/few_cores.sh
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
load_pid=""
xvfb_before_exit() {
  local g p
  [ -n "$load_pid" ] && kill "$load_pid" 2>/dev/null
  for g in brimlo gsm; do
    while read -r p; do kill "$p" 2>/dev/null || true; done < "$cg_root/$g/cgroup.procs"
  done
  sleep 0.5
  rmdir "$cg_root/brimlo" "$cg_root/gsm" "$cg_root" 2>/dev/null || true
  few_cores_stop
}
few_cores_start "$cores"
# "${into[@]}" GROUP-DIR "${on_cores[@]}" CMD...: runs CMD inside the group (its children
# stay there too), on the cores of CORES when given; the same process all the way.
# shellcheck disable=SC2016
into=(sh -c 'echo $$ > "$1/cgroup.procs"; shift; exec "$@"' sh)
on_cores=("${few_cores_prefix[@]}")
# in_group NAME CMD...: starts CMD in the background inside the group.
in_group() {
  local group=$1; shift
  "${into[@]}" "$cg_root/$group" "${on_cores[@]}" "$@" >/dev/null 2>&1 &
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
# A process's CPU time in ns, its threads' summed (schedstat: finer than stat's 10 ms ticks).
pid_ns() { cat "/proc/$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%.0f", ns}'; }
calc() { awk "BEGIN { printf \"%.3f\", $1 }"; }

# The X servers start inside the groups too.
screen=1280x800x24
xvfb_start "$screen" "${into[@]}" "$cg_root/brimlo" "${on_cores[@]}"
xvfb_display "$screen" "${into[@]}" "$cg_root/gsm" "${on_cores[@]}"
gsm_display=$xvfb_last_display
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME/brimlo" "$XDG_CONFIG_HOME/glib-2.0/settings"
printf '[General]\nbrimlo.intervalMs=1000\nbrimlo.onboardingDone=true\n' > "$XDG_CONFIG_HOME/brimlo/brimlo.conf"
# GNOME System Monitor from a settings file of its own (nothing left from an earlier run):
# its Resources tab, its graphs redrawn once a second. Its graphs move by a tenth of a
# point a redraw, so at 1 s they take a point every 10 s and span 10 minutes; they fill at
# its default 0.1 s first (a point a second), and the bench then sets 1 s.
IFS=x read -r gsm_w gsm_h <<<"$gsm_window"
fill_ms=1000
[ "$graphs" = full ] && fill_ms=100
cat > "$XDG_CONFIG_HOME/glib-2.0/settings/keyfile" <<INI
[org/gnome/gnome-system-monitor]
current-tab='resources'
graph-update-interval=$fill_ms
update-interval=1000
graph-data-points=60
window-state=($gsm_w, $gsm_h, 50, 50)
maximized=false
cpu-smooth-graph=true
cpu-stacked-area-chart=false
INI
gsm_settings() { GSETTINGS_BACKEND=keyfile gsettings "$@"; }

in_group brimlo "$app"
sleep 1
brimlo=${xvfb_pids[${#xvfb_pids[@]} - 1]}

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
    while read -r p; do t0[$p]=$(pid_ns "$p"); done < "$cg_root/$g/cgroup.procs"
  done
  local s0; s0=$(date +%s.%N)
  sleep "$seconds"
  for g in "$@"; do
    u1+=("$(usage_ns "$cg_root/$g")")
    while read -r p; do t1[$p]=$(pid_ns "$p"); done < "$cg_root/$g/cgroup.procs"
  done
  local el; el=$(calc "$(date +%s.%N) - $s0")
  echo "$label  (load: $(cut -d' ' -f1-3 /proc/loadavg))"
  local i=0
  for g in "$@"; do
    local total; total=$(calc "(${u1[$i]} - ${u0[$i]}) / 1e9 / $el * 100")
    local xcpu=0 rsspids=()
    while read -r p; do
      local name; name=$(cat "/proc/$p/comm" 2>/dev/null || echo gone)
      local cpu; cpu=$(calc "(${t1[$p]:-0} - ${t0[$p]:-0}) / 1e9 / $el * 100")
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
seen_cores=$("${on_cores[@]}" grep -c '^cpu[0-9]' /proc/stat)
if [ -n "${LOAD:-}" ]; then
  "${on_cores[@]}" python3 bench/cpu_load.py >/dev/null 2>&1 &
  load_pid=$!
fi
echo "window: $seconds s each; the machine: $(nproc --all) cores, the programs see $seen_cores" \
  "(CORES=${CORES:-all}); the bench's own load: $([ -n "${LOAD:-}" ] && echo bench/cpu_load.py || echo none);" \
  "each X server $screen"
measure "panel only (dashboard never opened)" brimlo

dashboard yes
GSETTINGS_BACKEND=keyfile DISPLAY=$gsm_display in_group gsm gnome-system-monitor
gsm=${xvfb_pids[${#xvfb_pids[@]} - 1]}
if [ "$graphs" = full ]; then
  # 62 points at one a second, then back to a redraw a second.
  sleep 64
  gsm_settings set org.gnome.gnome-system-monitor graph-update-interval 1000
fi
sleep 6
gsm_shown() {
  local w
  w=$(DISPLAY=$gsm_display xdotool search --onlyvisible --pid "$gsm" --name . 2>/dev/null | head -n1)
  [ -n "$w" ] && DISPLAY=$gsm_display xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}'
}
echo "GNOME System Monitor $(dpkg-query -W -f='${Version}' gnome-system-monitor): window $(gsm_shown || echo none)," \
  "graphs $graphs ($( [ "$graphs" = full ] && echo "60 points" || echo "from 6 s before the window")), $seen_cores CPUs drawn"
gsm_settings list-recursively org.gnome.gnome-system-monitor |
  grep -E ' (current-tab|update-interval|graph-update-interval|graph-data-points|window-state|maximized|cpu-smooth-graph|cpu-stacked-area-chart|smooth-refresh|resources-memory-in-iec) ' |
  cut -d' ' -f2- | paste -sd';' | sed 's/;/; /g; s/^/  its settings: /'
measure "dashboard visible, side by side with GNOME System Monitor's Resources tab" brimlo gsm
# The tab it shows, as it keeps it (it writes the setting when the tab changes).
tab=$(gsm_settings get org.gnome.gnome-system-monitor current-tab)
[ "$tab" = "'resources'" ] || echo "warning: GNOME System Monitor showed $tab, not its Resources tab" >&2
# shellcheck disable=SC2154
ratio() { awk -v b="$1" -v g="$2" 'BEGIN { printf "%.2fx, Brimlo costs %s", b / g, (b < g ? "less" : "more") }'; }
# shellcheck disable=SC2154
{
  echo "  => with the X servers: Brimlo $cpu_brimlo % vs GNOME System Monitor $cpu_gsm %: $(ratio "$cpu_brimlo" "$cpu_gsm")"
  echo "  => the programs alone: Brimlo $cpu_brimlo_own % vs GNOME System Monitor $cpu_gsm_own %: $(ratio "$cpu_brimlo_own" "$cpu_gsm_own")"
  echo "  (GSM_GRAPHS=$graphs GSM_WINDOW=$gsm_window CORES=${CORES:-all} LOAD=${LOAD:-})"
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
