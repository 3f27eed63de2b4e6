#!/usr/bin/env bash
# Configures and builds one preset (dev by default, or asan).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-dev}"
# The presets build in unity mode: names private to two files of one target clash.
if git rev-parse --git-dir >/dev/null 2>&1; then
  scripts/unity-names.py
fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
