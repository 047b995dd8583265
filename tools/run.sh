#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/tools/setup-deps.sh"
"$repo/tools/build.sh"
exec "$repo/build/bin/glyphary"
