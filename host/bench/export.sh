#!/usr/bin/env bash
# Host benchmark: a write_file call in the real window, from the page's call
# to its reply, for the export of the largest workspace and a 100 MiB text,
# against JSON.stringify of the same document plus a plain write of the same
# bytes measured in the same run; prints the ratios (see export.mjs).
#
# Usage: host/bench/export.sh [runs] [runs of the 100 MiB text]   (default 5 and 3; needs a built tree)
# Without a display it runs itself under Xvfb.
set -euo pipefail
# MURMUREL_BUILD_DIR: a build tree of its own (default build/).
source "$(dirname "${BASH_SOURCE[0]}")/bench_env.sh"
runs=${1:-5}
big_runs=${2:-3}
run_under_display "$@"

run_driver_bench 1800 export.mjs "$runs" "$big_runs"
