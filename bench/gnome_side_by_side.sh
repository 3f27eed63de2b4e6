#!/usr/bin/env bash
# What Brimlo adds to a GNOME Shell top bar, beside GNOME's own system-monitor
# extension, in one sitting on the headless desktop of ../shared/tools/desktop.sh.
# Phases: the bare shell; Brimlo's label (CPU and RAM at 1 s); the extension showing
# "cpu N% mem N%" at 1 s. Twice, the second round in reverse order. Added cost of
# Brimlo = (shell - bare shell) + Brimlo and its server; of the extension = shell - bare.
# CPU comes from cgroup counters (the shell's group, Brimlo's group), not wall time.
# Each phase proves what it measured: the top bar's texts, read from the shell before
# and after its window, must show Brimlo's label or the extension's (and change), or
# neither for the bare shell; otherwise the run fails.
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
cleanup() {
  [ -n "$brimlo_pid" ] && kill "$brimlo_pid" 2>/dev/null || true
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
  echo "  $name: the bar shows \"$1\""
}

declare -A total sum
invalid=0
measure() { # name: prints and records % of one core for the shell and Brimlo's group
  local s0 b0 t0 s1 b1 t1 reads=()
  sleep "$settle"
  # Read before and after the window, not inside it: each read costs the shell a little.
  reads+=("$(bar_text)"); sleep 1.5; reads+=("$(bar_text)"); sleep 1.5; reads+=("$(bar_text)")
  s0=$(usage "$cg/shell"); b0=$(usage "$cg/brimlo"); t0=$(date +%s.%N)
  sleep "$seconds"
  s1=$(usage "$cg/shell"); b1=$(usage "$cg/brimlo"); t1=$(date +%s.%N)
  reads+=("$(bar_text)")
  prove "$1" "${reads[@]}" || invalid=$((invalid + 1))
  local shell own
  shell=$(awk "BEGIN { printf \"%.3f\", ($s1 - $s0) / 1e7 / ($t1 - $t0) }")
  own=$(awk "BEGIN { printf \"%.3f\", ($b1 - $b0) / 1e7 / ($t1 - $t0) }")
  echo "  $1: shell $shell %, own processes $own %"
  total[$1]="$shell $own"
  read -r ps po <<<"${sum[$1]:-0 0}"
  sum[$1]="$(awk "BEGIN { print $ps + $shell, $po + $own }")"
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

report() {
  local -n t=$1
  read -r bare _ <<<"${t[bare]}"
  read -r bshell bown <<<"${t[brimlo]}"
  read -r eshell _ <<<"${t[extension]}"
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
echo "round 1 (${seconds} s per phase)"
for p in bare brimlo extension; do phase "$p"; done
report total
echo "round 2"
for p in extension brimlo bare; do phase "$p"; done
report total
echo "both rounds (sums of the two, so drift in the shell's own load cancels):"
report sum
if [ "$invalid" -gt 0 ]; then
  echo "$invalid phase(s) did not show what they measure: the figures above are not valid" >&2
  exit 1
fi
