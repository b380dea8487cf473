# Sourced by the host benchmarks: the repository root, the build tree
# (MURMUREL_BUILD_DIR, default build/), and run_under_display, which re-runs
# the calling script under Xvfb when there is no display, without the session
# services' chatter on standard error.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="${MURMUREL_BUILD_DIR:-$root/build}/host"

run_under_display() {
  if [ -z "${DISPLAY:-}" ] && [ -z "${MURMUREL_BENCH_INNER:-}" ]; then
    exec env MURMUREL_BENCH_INNER=1 xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" \
      dbus-run-session -- "$0" "$@" 2> >(grep -v -i -E 'portal|pw\.conf|dbus-daemon|atspi|spi|max threads|^$' >&2)
  fi
}

# Replaces the shell with a Node benchmark that drives the test driver (the
# build's, or MURMUREL_DRIVER), bounded by `limit` seconds, after the machine's
# load: run_driver_bench limit script.mjs [arguments...]
run_driver_bench() {
  local limit=$1 script=$2
  shift 2
  local driver=${MURMUREL_DRIVER:-$build/murmurel_driver}
  [ -x "$driver" ] || { echo "missing $driver: run scripts/build first" >&2; exit 1; }
  uptime
  exec timeout "$limit" node "$root/host/bench/$script" "$driver" "$@"
}
