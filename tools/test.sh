#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: C++ (CTest), Node (core and page logic),
# the page in Chromium against native-driver, and the real program under Xvfb.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
tools/setup-deps.sh
tools/build.sh
status=0
echo "== C++ tests"
(cd build && ctest --output-on-failure -j"$(nproc)" --timeout 300) || status=1
echo "== Node tests"
node --test --test-reporter=spec tests/js/ || status=1
echo "== Page tests (Chromium)"
node --test --test-concurrency=4 --test-reporter=spec tests/e2e/ || status=1
echo "== Program tests (Xvfb)"
node --test --test-concurrency=2 --test-reporter=spec tests/smoke/ || status=1
exit $status
