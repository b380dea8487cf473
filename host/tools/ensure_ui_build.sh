#!/usr/bin/env bash
# Build step: runs the interface build into OUT (ui/dist by default) unless it
# is already newer than every input of that build (scripts/build has just made
# it, for instance). Only the bundler runs here; the type check is part of npm
# run build.
set -euo pipefail
ui=$1
out=${2:-$ui/dist}
stamp="$out/index.html"
if [ -f "$stamp" ]; then
  newer=$(find "$ui/src" "$ui/public" "$ui/index.html" "$ui/vite.config.ts" "$ui/package.json" \
    "$ui/tsconfig.json" -newer "$stamp" -print -quit 2>/dev/null || true)
  [ -z "$newer" ] && exit 0
fi
cd "$ui"
MURMUREL_UI_OUT="$out" npx vite build --logLevel warn
