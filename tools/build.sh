#!/usr/bin/env bash
# Configures and builds everything into build/. Quiet unless something fails.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$log" 2>&1 ||
   ! cmake --build "$repo/build" -j"$(nproc)" >>"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
