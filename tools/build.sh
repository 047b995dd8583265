#!/usr/bin/env bash
# Configures and builds everything into build/.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$repo/build" -j"$(nproc)" -- --no-print-directory 2>&1 | grep -Ev '^\[|^Consolidate|^Scanning|^Built target|^Assembling' || true
test "${PIPESTATUS[0]}" -eq 0
