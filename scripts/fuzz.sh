#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ (clang, ASan, UBSan) and runs each one for a
# fixed time over its corpus, seeded from the tests' fixtures. New inputs the fuzzer
# finds stay in build/fuzz/corpus/<target> and seed the next run; a crash leaves its
# input in build/fuzz/artifacts and fails the run.
# Usage: scripts/fuzz.sh [seconds per target, default 20] [target ...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(sample_decoder http_request connection_table exposition server_text sys_tree settings update_feed)

scripts/setup.sh fuzz

build=build/fuzz
cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target $(printf 'fuzz_%s ' "${targets[@]}")

seeds_for() {
  case "$1" in
    sample_decoder) echo tests/engine/fixtures/sample.json tests/server/fixtures/*/expected.json ;;
    server_text) echo tests/server/fixtures tests/server/storage-fixtures tests/server/process-fixtures ;;
    sys_tree) echo fuzz/seeds/sys_tree ;;
    http_request) echo fuzz/seeds/http ;;
    connection_table | exposition) ;; # they build their input from the fuzzer's bytes alone
    settings) echo fuzz/seeds/settings ;;
    update_feed) echo fuzz/seeds/update ;;
  esac
}

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_init_order=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/artifacts"
summary=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  seeds="$build/seeds/$t"
  mkdir -p "$corpus" "$seeds"
  # libFuzzer reads files and folders of files; single seed files go into a folder.
  for s in $(seeds_for "$t"); do
    if [ -d "$s" ]; then echo "$s"; else cp "$s" "$seeds/$(echo "$s" | tr / _)"; fi
  done >"$build/seed-dirs-$t"
  log="$build/$t.log"
  echo "== fuzz_$t: ${seconds} s"
  if ! "$build/fuzz_$t" -max_total_time="$seconds" -timeout=10 -max_len=16384 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$t-" "$corpus" "$seeds" $(cat "$build/seed-dirs-$t") >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "fuzz_$t failed; the input is in $build/artifacts" >&2
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  summary+=("$(printf '%-16s %10s executions in %s s, corpus %s inputs' "$t" "$runs" "$seconds" "$(ls "$corpus" | wc -l)")")
done
printf '%s\n' "${summary[@]}"
