#!/usr/bin/env bash
# Installs the Debian packages listed in tools/deps/*.txt that are missing, and the npm packages of
# package-lock.json. Idempotent and quiet unless something fails.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
mapfile -t wanted < <(cat "$repo"/tools/deps/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)
missing=()
# Node.js and npm usually come with the machine (from another packaging than Debian's, whose npm
# package conflicts with it): ask Debian only when they are absent.
command -v node >/dev/null 2>&1 || wanted+=(nodejs)
command -v npm >/dev/null 2>&1 || wanted+=(npm)
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
if ((${#missing[@]})); then
  log=$(mktemp)
  if ! { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
  rm -f "$log"
fi
if [[ -f "$repo/package-lock.json" ]]; then
  stamp="$repo/node_modules/.glyphary-lock"
  if [[ ! -f "$stamp" ]] || ! cmp -s "$repo/package-lock.json" "$stamp"; then
    (cd "$repo" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
    cp "$repo/package-lock.json" "$stamp"
  fi
fi
