#!/usr/bin/env bash
# Host benchmark: the first open of a big conversation, one change and the web
# process's memory in the real window as the workspace grows, each against a
# small case measured in the same run; prints the ratios (see interface.mjs).
#
# Usage: host/bench/interface.sh [loads] [changes]   (default 15 and 25; needs a built tree)
# Without a display it runs itself under Xvfb.
set -euo pipefail
# MURMUREL_BUILD_DIR: a build tree of its own (default build/).
source "$(dirname "${BASH_SOURCE[0]}")/bench_env.sh"
loads=${1:-15}
changes=${2:-25}
run_under_display "$@"

run_driver_bench 1800 interface.mjs "$loads" "$changes"
