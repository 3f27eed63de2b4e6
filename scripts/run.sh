#!/usr/bin/env bash
# Sets up, builds and starts Brimlo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
scripts/build.sh dev
exec build/dev/Brimlo.app/Contents/MacOS/brimlo "$@"
