#!/usr/bin/env bash
# Where the open dashboard's CPU goes: samples Brimlo (dashboard visible, 1 s interval)
# and its X server with perf's software clock for a while, then splits the samples into
# painting, flushing to the X server, the rest of the app (event loop, engine, text)
# and the X server itself. Samples count CPU time actually used, so the split holds on
# a busy machine too; the absolute rate is printed beside it.
# Usage: bench/dashboard/profile.sh [build-dir] [seconds]   (defaults: build/dev, 30)
#        PERF_DATA=file keeps the recording for perf report.
# Port 19191 is global: with another Brimlo running, give the run its own loopback:
#   unshare -n sh -c "ip link set lo up; bench/dashboard/profile.sh"
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build/dev}"
seconds="${2:-30}"
app="$(realpath -m "$build")/Brimlo.app/Contents/MacOS/brimlo"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }

source scripts/xvfb-session.sh
xvfb_need_packages xvfb linux-perf xdotool
xvfb_own_bus "$@"
xvfb_start 1280x800x24
xserver=${xvfb_pids[${#xvfb_pids[@]} - 1]}
export QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_CONFIG_HOME/brimlo"
printf '[General]\nbrimlo.intervalMs=1000\nbrimlo.onboardingDone=true\n' > "$XDG_CONFIG_HOME/brimlo/brimlo.conf"

# Started by hand, Brimlo opens its dashboard at once.
"$app" >/dev/null 2>&1 &
xvfb_track $!
brimlo=$!
for ((i = 0; i < 100; i++)); do
  xdotool search --onlyvisible --pid "$brimlo" --name Brimlo >/dev/null 2>&1 && break
  sleep 0.2
done
# Past the start-up's own work (the start-up pages are given back 8 s after launch).
sleep 10

data="${PERF_DATA:-$xvfb_home/perf.data}"
# How often each was put on a CPU (schedstat's third field): on a quiet machine, its wake-ups.
runs() { awk '{print $3}' "/proc/$1/task/$1/schedstat" 2>/dev/null || echo 0; }
app_runs0=$(runs "$brimlo") x_runs0=$(runs "$xserver")
perf record -q -e cpu-clock -F 4000 --call-graph dwarf,16384 -o "$data" -p "$brimlo,$xserver" -- sleep "$seconds" >/dev/null 2>&1
# One line per sample: the process, then the frames from the leaf outwards.
app_runs1=$(runs "$brimlo") x_runs1=$(runs "$xserver")
awk -v a=$((app_runs1 - app_runs0)) -v x=$((x_runs1 - x_runs0)) -v s="$seconds" \
  'BEGIN { printf "wake-ups per second: app main thread %.1f, X server %.1f\n", a / s, x / s }'
perf script -i "$data" -F pid,comm,ip,sym,dso 2>/dev/null | python3 -c '
import sys
seconds, xserver = float(sys.argv[1]), sys.argv[2]
hz = 4000.0
groups = {"painting": 0, "flushing to X": 0, "engine and fetch threads": 0, "app: rest": 0, "X server": 0}
paint = ("drawWidget", "paintEvent", "QPainter::")
flush = ("QWidgetRepaintManager::flush", "QBackingStore::flush", "QXcbBackingStore", "QXcbShmImage",
         "QPlatformBackingStore::flush")
head, frames = None, []
def done():
    if head is None:
        return
    if head.split()[-1] == xserver:
        groups["X server"] += 1
        return
    if not head.startswith("brimlo "):  # the pool, the X event reader
        groups["engine and fetch threads"] += 1
        return
    stack = "\n".join(frames)
    if any(m in stack for m in paint):
        groups["painting"] += 1
    elif any(m in stack for m in flush):
        groups["flushing to X"] += 1
    else:
        groups["app: rest"] += 1
for line in sys.stdin:
    if not line.strip():
        continue
    if line.startswith("\t"):
        frames.append(line.strip())
    else:
        done()
        head, frames = line.strip(), []
done()
total = sum(groups.values())
print(f"{seconds:.0f} s sampled: {total / hz / seconds * 100:.3f} % of one core in all")
for name, n in groups.items():
    share = n / total * 100 if total else 0
    print(f"  {name:<26} {n / hz / seconds * 100:7.3f} % of a core  ({share:5.1f} % of the samples)")
' "$seconds" "$xserver"
echo "top symbols (app, then X server):"
perf report -i "$data" --comm brimlo --no-children --sort dso,sym --stdio 2>/dev/null |
  grep -E '^ +[0-9]' | head -n 15
perf report -i "$data" --comm Xvfb --no-children --sort dso,sym --stdio 2>/dev/null |
  grep -E '^ +[0-9]' | head -n 8
