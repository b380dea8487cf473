#!/usr/bin/env bash
# Host benchmark: prints the stored (Brotli) and served size of every compiled-in
# asset, the executable's size, and the time from process start to the
# interface's first drawn frame, beside a bare WebKitGTK window that loads a
# trivial page from a custom scheme (the floor). Each run is a whole process:
# start, load, render, one frame, quit.
#
# Usage: host/bench/startup.sh [runs]      (default 10; needs a built tree)
# Without a display it runs itself under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build/host"
runs=${1:-10}

if [ -z "${DISPLAY:-}" ] && [ -z "${MURMUREL_BENCH_INNER:-}" ]; then
  exec env MURMUREL_BENCH_INNER=1 xvfb-run --auto-servernum --server-args="-screen 0 1600x1000x24" \
    dbus-run-session -- "$0" "$@" 2> >(grep -v -i -E 'portal|pw\.conf|dbus-daemon|atspi|spi|^$' >&2)
fi

for file in "$build/murmurel" "$build/murmurel_driver" "$build/murmurel_bench_floor" \
  "$build/generated/assets_generated.cpp"; do
  [ -e "$file" ] || { echo "missing $file: run scripts/build first" >&2; exit 1; }
done

echo "== Compiled-in assets (Brotli quality 11) =="
printf '%-36s %10s %10s %7s\n' "path" "stored" "served" "ratio"
grep -E '^// /.*: [0-9]+ bytes stored, [0-9]+ served$' "$build/generated/assets_generated.cpp" |
  sed -E 's#^// (/[^:]+): ([0-9]+) bytes stored, ([0-9]+) served$#\1 \2 \3#' |
  while read -r path stored served; do
    printf '%-36s %10d %10d %6.1f%%\n' "$path" "$stored" "$served" "$(awk -v s="$stored" -v v="$served" 'BEGIN{print 100*s/v}')"
  done
echo "reference: main module 56,175 stored for 189,215 served; style sheet 3,975 for 19,315"
echo
echo "== Executable =="
printf 'murmurel: %d bytes (%s)\n' "$(stat -c %s "$build/murmurel")" "$(du -h "$build/murmurel" | cut -f1)"
echo

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# One run: "<wall ms> <window> <loaded> <framed> <painted>": the whole process
# from exec to its end, and the phases it reports from the start of main():
# window created, page loaded, first frame after the load, and (the host only)
# the interface's content drawn. The floor's page is drawn with its first frame.
run_once() {
  local start end line
  start=$(date +%s%N)
  line=$(XDG_DATA_HOME="$data/data" XDG_CACHE_HOME="$data/cache" "$@" 2>/dev/null | grep painted) || {
    echo "run failed: $*" >&2
    return 1
  }
  end=$(date +%s%N)
  phase() { echo "$line" | grep -o "\"$1\":[0-9.]*" | cut -d: -f2 | cut -d. -f1; }
  echo "$(((end - start) / 1000000)) $(phase window) $(phase loaded) $(phase framed) $(phase painted)"
}

stats() { # min median max of the numbers on stdin
  sort -n | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2; printf "%d %d %d\n", a[1], m, a[NR]}'
}

echo "== Start-up to first drawn frame ($runs runs each, alternating, after one warm-up) =="
run_once "$build/murmurel_driver" --exit-after-paint >/dev/null
run_once "$build/murmurel_bench_floor" >/dev/null
host_runs=()
floor_runs=()
ratios=()
frame_ratios=()
for _ in $(seq 1 "$runs"); do
  h=$(run_once "$build/murmurel_driver" --exit-after-paint)
  f=$(run_once "$build/murmurel_bench_floor")
  host_runs+=("$h")
  floor_runs+=("$f")
  ratios+=("$(awk -v h="${h%% *}" -v f="${f%% *}" 'BEGIN{printf "%.3f", h/f}')")
  frame_ratios+=("$(awk -v h="$(echo "$h" | cut -d' ' -f4)" -v f="$(echo "$f" | cut -d' ' -f4)" 'BEGIN{printf "%.3f", h/f}')")
done
column_of() { # field N of every run
  local n=$1
  shift
  printf '%s\n' "$@" | cut -d' ' -f"$n"
}
printf '%-46s %6s %6s %6s  (ms)\n' "" min median max
row() {
  local label=$1 n=$2
  shift 2
  read -r lo mid hi < <(column_of "$n" "$@" | stats)
  printf '%-46s %6d %6d %6d\n' "$label" "$lo" "$mid" "$hi"
}
row "Murmurel host: process start to exit" 1 "${host_runs[@]}"
row "  main() to window created" 2 "${host_runs[@]}"
row "  main() to page loaded" 3 "${host_runs[@]}"
row "  main() to first frame after the load" 4 "${host_runs[@]}"
row "  main() to interface content drawn" 5 "${host_runs[@]}"
row "floor: process start to exit" 1 "${floor_runs[@]}"
row "  main() to window created" 2 "${floor_runs[@]}"
row "  main() to page loaded" 3 "${floor_runs[@]}"
row "  main() to first frame after the load" 4 "${floor_runs[@]}"
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
printf 'ratio host/floor, first frame after the load: %.2f (median of paired runs), goal <= 1.30\n' \
  "$(printf '%s\n' "${frame_ratios[@]}" | median)"
printf 'ratio host/floor, whole process to the interface drawn and exit: %.2f (median of paired runs)\n' \
  "$(printf '%s\n' "${ratios[@]}" | median)"
