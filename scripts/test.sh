#!/usr/bin/env bash
# Sets up, builds and runs every test. Usage: scripts/test.sh [dev|asan]
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
scripts/setup.sh
scripts/build.sh "$preset"

export QT_QPA_PLATFORM=offscreen
if [ "$preset" = asan ]; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_init_order=1"
  export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi
# The status item's tests need a session bus of their own.
exec dbus-run-session -- ctest --preset "$preset"
