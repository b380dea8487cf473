#!/usr/bin/env bash
# Host benchmark: the largest Latin-1 workspace, in characters and in 2 MB
# photos, that the real window keeps through two restarts and one more change,
# against the largest the app could keep when it wrote text read back from
# storage as it came (16-bit). Stops by itself within a few minutes.
#
# Usage: host/bench/capacity.sh [resolution]   (characters, default 500; needs a built tree)
# Without a display it runs itself under Xvfb.
set -euo pipefail
# MURMUREL_BUILD_DIR: a build tree of its own (default build/).
source "$(dirname "${BASH_SOURCE[0]}")/bench_env.sh"
resolution=${1:-500}
run_under_display "$@"

driver=${MURMUREL_DRIVER:-$build/murmurel_driver}
[ -x "$driver" ] || { echo "missing $driver: run scripts/build first" >&2; exit 1; }
# Bounded whatever the engine does: each step is a handful of restarts.
exec timeout 900 node "$root/host/bench/capacity.mjs" "$driver" "$resolution"
