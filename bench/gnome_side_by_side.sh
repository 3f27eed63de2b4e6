#!/usr/bin/env bash
# What Brimlo adds to a GNOME Shell top bar, beside GNOME's own system-monitor
# extension, in one sitting on the headless desktop of ../shared/tools/desktop.sh.
# Phases: the bare shell; Brimlo's label (CPU and RAM at 1 s); the extension showing
# "cpu N% mem N%" at 1 s. Two rounds, bare brimlo extension bare, then bare extension
# brimlo bare (the middle bare is shared): each side comes once right after the bare
# shell and once after the other, and each round's bare figure is the mean of the two
# around it, so a drift in the shell's own load falls on both sides alike. Added cost
# of Brimlo = (shell - bare shell) + Brimlo and its server; of the extension = shell - bare.
# CPU comes from cgroup counters (the shell's group, Brimlo's group), not wall time.
# Each phase proves what it measured: the top bar's texts, read from the shell before
# and after its window, must show Brimlo's label or the extension's (and change), or
# neither for the bare shell; otherwise the run fails. Brimlo's item must carry its
# figures in its accessible name. Each phase also counts the shell's repaints: nearly
# all of a label's cost is the repaint its change causes (the shell paints in software
# here), so repaints per second tell how often each side's figures changed. A CPU
# load of the bench's own, the same staircase in every phase (cpu_load.py --steps: the
# machine's CPU 1.5 points higher each second for ten seconds), makes the machine's
# CPU figure change in at least nine seconds of ten whatever the phase of each side's
# sampling against it, so both labels change about as often (under a load whose figure
# changed in 6 to 8 seconds of 10 by that phase, the phase decided a round) and the
# run does not hang on other load.
# Usage: bench/gnome_side_by_side.sh [seconds-per-phase]   (BUILD=dir, default build/dev; root)
#        PHASES="bare brimlo extension brimlo" runs phases in that order and prints each.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
settle=10
build="${BUILD:-build/dev}"
app="$(realpath "$build")/Brimlo.app/Contents/MacOS/brimlo"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }
desktop="${DESKTOP_SH:-$PWD/../shared/tools/desktop.sh}"
[ -x "$desktop" ] || desktop=/work/shared/tools/desktop.sh
ext=system-monitor@paradoxxx.zero.gmail.com

if ! dpkg -s gnome-shell-extension-system-monitor >/dev/null 2>&1; then
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends \
    gnome-shell-extension-system-monitor >/dev/null
fi

export BRIMLO_DESKTOP="${BRIMLO_DESKTOP:-/tmp/brimlo-desktop-perf}"
# The extension fails on every update without an English LANGUAGE under C.UTF-8.
export LANG=C.UTF-8 LC_ALL=C.UTF-8 LANGUAGE=en
D="$BRIMLO_DESKTOP"

cg=/sys/fs/cgroup/cpuacct/brimlo-gnome-$$
mkdir -p "$cg/shell" "$cg/brimlo"
usage() { cat "$1/cpuacct.usage"; }
brimlo_pid=""
load_pid=""
cleanup() {
  [ -n "$brimlo_pid" ] && kill "$brimlo_pid" 2>/dev/null || true
  [ -n "$load_pid" ] && kill "$load_pid" 2>/dev/null || true
  "$desktop" stop >/dev/null 2>&1 || true
  sleep 1
  for g in brimlo shell; do
    for p in $(cat "$cg/$g/cgroup.procs" 2>/dev/null); do echo "$p" > /sys/fs/cgroup/cpuacct/cgroup.procs 2>/dev/null || true; done
    rmdir "$cg/$g" 2>/dev/null || true
  done
  rmdir "$cg" 2>/dev/null || true
}
trap cleanup EXIT

"$desktop" stop >/dev/null 2>&1 || true
BRIMLO_DESKTOP_EXTENSIONS="$ext" "$desktop" start
"$desktop" run gnome-extensions disable "$ext" || true
echo "$(head -n1 "$D/shell.pid")" > "$cg/shell/cgroup.procs"
# The extension: CPU and memory as text, refreshed every second, nothing else.
"$desktop" run sh -c '
  s="gsettings set org.gnome.shell.extensions.system-monitor"
  for m in swap gpu freq net disk thermal fan battery; do $s $m-display false; done
  $s icon-display false
  for m in cpu memory; do $s $m-display true; $s $m-style digit; $s $m-show-text true; $s $m-refresh-time 1000; done'
# The shell is busy for a while after start; the bare shell must not pay for that.
sleep "${WARMUP:-60}"
mkdir -p "$D/home/.config/brimlo"
cat > "$D/home/.config/brimlo/brimlo.conf" <<'EOF'
[General]
brimlo.menuBarSettings="@ByteArray({\"showCPU\":true,\"showGPU\":false,\"showCPUTemp\":false,\"showGPUTemp\":false,\"showRAM\":true,\"showPower\":false,\"showBattery\":false,\"showNetDown\":false,\"showNetUp\":false,\"separator\":\" \"})"
brimlo.onboardingDone=true
brimlo.intervalMs=1000
EOF

/usr/bin/python3 bench/cpu_load.py --steps &
load_pid=$!

# Repaints of the stage since the shell started, counted by the shell itself.
"$desktop" eval 'global._benchRepaints = 0; global.stage.connect("after-paint", () => { global._benchRepaints++; }); 0' >/dev/null
repaints() {
  "$desktop" eval 'global._benchRepaints' 2>/dev/null | sed -n "s/^(true, '\([0-9]*\)')$/\1/p"
}
# The accessible name of Brimlo's item in the top bar, as assistive tools get it.
brimlo_name() {
  "$desktop" eval '(() => { const i = Object.values(Main.panel.statusArea).find(a => a && a._indicator &&
    a._indicator.id === "brimlo"); return i ? i.get_accessible_name() : ""; })()' 2>/dev/null |
    sed -n "s/^(true, '\"\(.*\)\"')$/\1/p"
}
# The top bar's texts, joined with " | ", read from the shell itself.
bar_text() {
  "$desktop" eval '(() => { const St = imports.gi.St; const out = [];
    const walk = a => { if (a instanceof St.Label && a.mapped && a.text) out.push(a.text);
                        a.get_children().forEach(walk); };
    walk(Main.panel); return out.join(" | "); })()' 2>/dev/null |
    sed -n "s/^(true, '\"\(.*\)\"')$/\1/p"
}
# What each phase must show in the top bar: Brimlo's label ("CPU n% ..."), the
# extension's ("cpu" beside its figures), or neither.
brimlo_re='CPU[^0-9%]*[0-9]+%'
ext_re='(^| )cpu( |$)'
# prove NAME TEXT...: the phase's reads show what it measures, and it changes.
prove() {
  local name=$1; shift
  local all; all=$(printf '%s\n' "$@")
  local want="" unwanted=()
  case "$name" in
  bare) unwanted=("$brimlo_re" "$ext_re") ;;
  brimlo) want=$brimlo_re; unwanted=("$ext_re") ;;
  extension) want=$ext_re; unwanted=("$brimlo_re") ;;
  esac
  local r
  for r in "${unwanted[@]}"; do
    if grep -Eq "$r" <<<"$all"; then echo "  $name: INVALID, the bar shows /$r/: $1"; return 1; fi
  done
  if [ -n "$want" ]; then
    local shown; shown=$(grep -Eo "$want" <<<"$all" | wc -l)
    if [ "$shown" -lt "$#" ]; then echo "  $name: INVALID, /$want/ missing in $(($# - shown)) of $# reads: $all"; return 1; fi
    # From the label on (the clock beside it changes anyway).
    local labels; labels=$(grep -Eo "$want.*" <<<"$all" | sort -u | wc -l)
    if [ "$labels" -lt 2 ]; then echo "  $name: INVALID, the label did not change: $1"; return 1; fi
  fi
  if [ "$name" = brimlo ]; then
    local n; n=$(brimlo_name)
    if ! grep -Eq "^Brimlo: $brimlo_re" <<<"$n"; then echo "  $name: INVALID, the item's accessible name is \"$n\""; return 1; fi
    echo "  $name: the bar shows \"$1\", at the end \"${!#}\", the item's name then \"$n\""
    return 0
  fi
  echo "  $name: the bar shows \"$1\""
}

invalid=0
last=""
measure() { # name: prints % of one core for the shell and Brimlo's group; sets $last
  local s0 b0 t0 s1 b1 t1 f0 f1 reads=()
  sleep "$settle"
  # Read before and after the window, not inside it: each read costs the shell a little.
  reads+=("$(bar_text)"); sleep 1.5; reads+=("$(bar_text)"); sleep 1.5; reads+=("$(bar_text)")
  f0=$(repaints)
  s0=$(usage "$cg/shell"); b0=$(usage "$cg/brimlo"); t0=$(date +%s.%N)
  sleep "$seconds"
  s1=$(usage "$cg/shell"); b1=$(usage "$cg/brimlo"); t1=$(date +%s.%N)
  f1=$(repaints)
  # Three reads at each end: a figure that moves between 0 and 3 % can read the same
  # four times running.
  reads+=("$(bar_text)"); sleep 1.5; reads+=("$(bar_text)"); sleep 1.5; reads+=("$(bar_text)")
  prove "$1" "${reads[@]}" || invalid=$((invalid + 1))
  local shell own
  shell=$(awk "BEGIN { printf \"%.3f\", ($s1 - $s0) / 1e7 / ($t1 - $t0) }")
  own=$(awk "BEGIN { printf \"%.3f\", ($b1 - $b0) / 1e7 / ($t1 - $t0) }")
  echo "  $1: shell $shell %, own processes $own %, $(awk "BEGIN { printf \"%.2f\", ($f1 - $f0) / ($t1 - $t0) }") repaints/s"
  last="$shell $own"
}

phase() {
  case "$1" in
  bare) measure bare ;;
  brimlo)
    # Started as at login: in the panel, no dashboard open.
    "$desktop" run unshare -n sh -c "ip link set lo up && echo \$\$ > $cg/brimlo/cgroup.procs && exec $app --autostart" \
      >/dev/null 2>&1 &
    brimlo_pid=$!
    measure brimlo
    kill "$brimlo_pid" 2>/dev/null || true; wait "$brimlo_pid" 2>/dev/null || true; brimlo_pid=""
    ;;
  extension)
    "$desktop" run gnome-extensions enable "$ext"
    measure extension
    "$desktop" run gnome-extensions disable "$ext"
    ;;
  esac
}

report() { # bare-before bare-after "brimlo-shell brimlo-own" "extension-shell -"
  local bare bshell bown eshell
  bare=$(awk "BEGIN { print ($1 + $2) / 2 }")
  read -r bshell bown <<<"$3"
  read -r eshell _ <<<"$4"
  awk -v bare="$bare" -v bs="$bshell" -v bo="$bown" -v es="$eshell" 'BEGIN {
    b = bs - bare + bo; e = es - bare;
    printf "  added cost: Brimlo %+.3f %% (shell %+.3f, own %.3f), extension %+.3f %%", b, bs - bare, bo, e;
    if (e > 0) printf ", Brimlo / extension %.2fx", b / e;
    printf "\n" }'
}

if [ -n "${PHASES:-}" ]; then
  # A probe of one's own order, e.g. PHASES="bare brimlo extension brimlo bare": per-phase figures only.
  for p in $PHASES; do phase "$p"; done
  exit 0
fi
first() { echo "${1%% *}"; }
echo "round 1 (${seconds} s per phase)"
phase bare; b1=$last
phase brimlo; m1=$last
phase extension; e1=$last
phase bare; b2=$last
report "$(first "$b1")" "$(first "$b2")" "$m1" "$e1"
echo "round 2 (its first bare phase is round 1's last)"
phase extension; e2=$last
phase brimlo; m2=$last
phase bare; b3=$last
report "$(first "$b2")" "$(first "$b3")" "$m2" "$e2"
echo "both rounds (sums of the two, so drift in the shell's own load cancels):"
add() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, " "); split(b, y, " "); print x[1] + y[1], x[2] + y[2] }'; }
report "$(awk "BEGIN { print $(first "$b1") + $(first "$b2") }")" "$(awk "BEGIN { print $(first "$b2") + $(first "$b3") }")" \
  "$(add "$m1" "$m2")" "$(add "$e1" "$e2")"
if [ "$invalid" -gt 0 ]; then
  echo "$invalid phase(s) did not show what they measure: the figures above are not valid" >&2
  exit 1
fi
