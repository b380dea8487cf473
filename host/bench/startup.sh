#!/usr/bin/env bash
# Host benchmark: prints the stored (Brotli) and served size of every compiled-in
# asset, the executable's size, the time from process start to the
# interface's first drawn frame beside a bare WebKitGTK window that loads a
# trivial page from a custom scheme (the floor), and the memory of the host
# and its WebKit processes beside the floor showing the same interface. Each
# run is a whole process: start, load, render, one frame, quit.
#
# The host's start is also timed with a stored workspace of 10,000 messages
# and of 50,000 over 200 conversations (the conversation benchmarks'), each
# against the floor's first frame and against the host's own start with the
# seed.
#
# Usage: host/bench/startup.sh [runs]      (default 10; needs a built tree)
# Without a display it runs itself under Xvfb.
set -euo pipefail
# MURMUREL_BUILD_DIR: a build tree of its own (default build/).
source "$(dirname "${BASH_SOURCE[0]}")/bench_env.sh"
runs=${1:-10}
run_under_display "$@"

ui_out=$(sed -n 's/^MURMUREL_UI_OUT:PATH=//p' "$build/../CMakeCache.txt")
driver=${MURMUREL_DRIVER:-$build/murmurel_driver}  # another driver build to measure
for file in "$build/murmurel" "$driver" "$build/murmurel_bench_floor" \
  "$build/generated/assets_generated.cpp" "$ui_out/index.html"; do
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
# One run: "<wall ms> <window> <document> <modules> <loaded> <contentful>
# <framed> <painted>": the whole process from exec to its end, and the phases
# it reports from the start of main(): window created, document received, its
# module scripts run (DOMContentLoaded), load finished as the host sees it, first contentful
# paint, first frame after the load, and the interface's content drawn (the
# floor's page is drawn with its first frame). 0: the page has no such time.
# `profile`: the folder of the data and cache folders (default: one shared by
# the seed runs).
run_once() {
  local start end line profile=${profile:-$data}
  start=$(date +%s%N)
  line=$(XDG_DATA_HOME="$profile/data" XDG_CACHE_HOME="$profile/cache" "$@" 2>/dev/null | grep painted) || {
    echo "run failed: $*" >&2
    return 1
  }
  end=$(date +%s%N)
  phase() {
    local value
    value=$(echo "$line" | grep -o "\"$1\":[0-9.]*" | cut -d: -f2 | cut -d. -f1)
    echo "${value:-0}"
  }
  echo "$(((end - start) / 1000000)) $(phase window) $(phase document) $(phase modules)" \
    "$(phase loaded) $(phase contentful) $(phase framed) $(phase painted)"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }
stats() { # min median max of the numbers on stdin
  sort -n | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2; printf "%d %d %d\n", a[1], m, a[NR]}'
}

echo "== Start-up to first drawn frame ($runs runs each, alternating, after one warm-up) =="
run_once "$driver" --exit-after-paint >/dev/null
run_once "$build/murmurel_bench_floor" >/dev/null
run_once "$build/murmurel_bench_floor" --serve "$ui_out" >/dev/null
host_runs=()
floor_runs=()
served_runs=()
ratios=()
frame_ratios=()
drawn_ratios=()
served_ratios=()
for _ in $(seq 1 "$runs"); do
  h=$(run_once "$driver" --exit-after-paint)
  f=$(run_once "$build/murmurel_bench_floor")
  s=$(run_once "$build/murmurel_bench_floor" --serve "$ui_out")
  host_runs+=("$h")
  floor_runs+=("$f")
  served_runs+=("$s")
  served_ratios+=("$(awk -v h="$(echo "$h" | cut -d' ' -f8)" -v s="$(echo "$s" | cut -d' ' -f8)" 'BEGIN{printf "%.3f", h/s}')")
  ratios+=("$(awk -v h="${h%% *}" -v f="${f%% *}" 'BEGIN{printf "%.3f", h/f}')")
  frame_ratios+=("$(awk -v h="$(echo "$h" | cut -d' ' -f7)" -v f="$(echo "$f" | cut -d' ' -f7)" 'BEGIN{printf "%.3f", h/f}')")
  drawn_ratios+=("$(awk -v h="$(echo "$h" | cut -d' ' -f8)" -v f="$(echo "$f" | cut -d' ' -f7)" 'BEGIN{printf "%.3f", h/f}')")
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
phases() {
  row "  main() to window created" 2 "$@"
  row "  main() to document received" 3 "$@"
  row "  main() to module scripts run" 4 "$@"
  row "  main() to page loaded" 5 "$@"
  row "  main() to first contentful paint" 6 "$@"
  row "  main() to first frame after the load" 7 "$@"
}
row "Murmurel host: process start to exit" 1 "${host_runs[@]}"
phases "${host_runs[@]}"
row "  main() to interface content drawn" 8 "${host_runs[@]}"
row "floor: process start to exit" 1 "${floor_runs[@]}"
phases "${floor_runs[@]}"
row "floor serving the interface: process start to exit" 1 "${served_runs[@]}"
phases "${served_runs[@]}"
row "  main() to interface content drawn" 8 "${served_runs[@]}"
# The load can finish before the interface's first render, so the host's first
# frame after it may show the page without its content yet: the goal is on the
# frame that shows the interface, against the floor's first frame (whose page
# is drawn in it).
printf 'ratio host interface content drawn / floor first frame after the load: %.2f (median of paired runs), goal <= 1.30\n' \
  "$(printf '%s\n' "${drawn_ratios[@]}" | median)"
printf 'ratio host/floor, first frame after the load: %.2f (median of paired runs; may come before the interface)\n' \
  "$(printf '%s\n' "${frame_ratios[@]}" | median)"
printf 'ratio host/(floor serving the same interface), interface content drawn: %.2f (what the host adds)\n' \
  "$(printf '%s\n' "${served_ratios[@]}" | median)"
printf 'ratio host/floor, whole process to the interface drawn and exit: %.2f (median of paired runs)\n' \
  "$(printf '%s\n' "${ratios[@]}" | median)"

# A profile of the host's whose local storage holds workspace FILE: the driver
# stores it and reloads, and stays until the entry is on disk (WebKit writes
# its database a moment after a change) and the interface's own write of it
# is done. Prints the profile's folder.
primed_profile() {
  local file=$1 dir hold stored=no
  dir=$(mktemp -d -p "$data")
  mkfifo "$dir/in"
  XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" \
    "$driver" --exit-after-paint --stay --workspace "$file" <"$dir/in" >"$dir/out" 2>/dev/null &
  local pid=$!
  exec {hold}>"$dir/in"
  # "stored": the page's own start-up write of what it read, made in idle
  # slices after its first frame, is done and on the disk with the rest.
  for _ in $(seq 1 600); do
    grep -q '"event":"stored"' "$dir/out" && { stored=yes; break; }
    sleep 0.2
  done
  exec {hold}>&-
  wait "$pid" || true
  [ "$stored" = yes ] || { echo "the workspace $file was not stored" >&2; return 1; }
  echo "$dir"
}

echo
echo "== Start-up to the interface drawn with a stored workspace ($runs runs each, alternating, after one warm-up) =="
workspaces=("10,000 messages" "50,000 messages, 200 conversations")
node --input-type=module -e "
  const { workspace } = await import('$root/ui/bench/conversationWorkspace.mjs');
  const { writeFileSync } = await import('node:fs');
  writeFileSync('$data/stored-10k.json', JSON.stringify(workspace(10000)));
  writeFileSync('$data/stored-50k.json', JSON.stringify(workspace(10000, 200, 40000)));"
profiles=("$(primed_profile "$data/stored-10k.json")" "$(primed_profile "$data/stored-50k.json")")
for profile in "${profiles[@]}"; do run_once "$driver" --exit-after-paint >/dev/null; done
unset profile
declare -a drawn_big=() floor_big=() seed_big=()
for _ in $(seq 1 "$runs"); do
  seed_big+=("$(run_once "$driver" --exit-after-paint | cut -d' ' -f8)")
  floor_big+=("$(run_once "$build/murmurel_bench_floor" | cut -d' ' -f7)")
  line=""
  for profile in "${profiles[@]}"; do line+="$(run_once "$driver" --exit-after-paint | cut -d' ' -f8) "; done
  unset profile
  drawn_big+=("$line")
done
printf '%-46s %6s %6s %6s  (ms)
' "" min median max
read -r lo mid hi < <(printf '%s
' "${seed_big[@]}" | stats)
printf '%-46s %6d %6d %6d
' "host, the seed: main() to interface drawn" "$lo" "$mid" "$hi"
read -r lo mid hi < <(printf '%s
' "${floor_big[@]}" | stats)
printf '%-46s %6d %6d %6d
' "floor: main() to first frame after the load" "$lo" "$mid" "$hi"
for k in "${!workspaces[@]}"; do
  column=$((k + 1))
  read -r lo mid hi < <(printf '%s
' "${drawn_big[@]}" | cut -d' ' -f"$column" | stats)
  printf '%-46s %6d %6d %6d
' "host, ${workspaces[$k]}" "$lo" "$mid" "$hi"
done
for k in "${!workspaces[@]}"; do
  column=$((k + 1))
  floor_ratios=() seed_ratios=()
  for i in "${!drawn_big[@]}"; do
    drawn=$(echo "${drawn_big[$i]}" | cut -d' ' -f"$column")
    floor_ratios+=("$(awk -v h="$drawn" -v f="${floor_big[$i]}" 'BEGIN{printf "%.3f", h/f}')")
    seed_ratios+=("$(awk -v h="$drawn" -v s="${seed_big[$i]}" 'BEGIN{printf "%.3f", h/s}')")
  done
  printf 'ratio host interface drawn / floor first frame, %s: %.2f (median of paired runs), goal <= 1.30\n' \
    "${workspaces[$k]}" "$(printf '%s\n' "${floor_ratios[@]}" | median)"
  printf 'ratio host with %s / host with the seed, interface drawn: %.2f (median of paired runs)\n' \
    "${workspaces[$k]}" "$(printf '%s\n' "${seed_ratios[@]}" | median)"
done

# PSS and USS (KiB) of a process and all its descendants: the host or the
# floor with its web, network and helper processes. PSS shares pages with
# whatever else runs; USS, the pages no other process maps, does not.
descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}
memory_tree() {
  local pid pss=0 uss=0 both
  for pid in "$1" $(descendants "$1"); do
    both=$(awk '/^Pss:/ {p = $2} /^Private_(Clean|Dirty):/ {u += $2} END {print p + 0, u + 0}' \
      "/proc/$pid/smaps_rollup" 2>/dev/null || echo "0 0")
    pss=$((pss + ${both% *}))
    uss=$((uss + ${both#* }))
  done
  echo "$pss $uss"
}

# One memory run: starts the command with fresh data folders, waits for its
# "painted" line, then 5 s, and prints "<PSS> <USS>" in KiB; closing its input ends it.
memory_once() {
  local dir pid hold pss
  dir=$(mktemp -d -p "$data")
  mkfifo "$dir/in"
  XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" TMPDIR="$dir" "$@" \
    <"$dir/in" >"$dir/out" 2>/dev/null &
  pid=$!
  exec {hold}>"$dir/in"
  for _ in $(seq 1 600); do
    grep -q painted "$dir/out" && break
    sleep 0.2
  done
  grep -q painted "$dir/out" || { echo "run failed: $*" >&2; exec {hold}>&-; return 1; }
  sleep 5
  pss=$(memory_tree "$pid")
  exec {hold}>&-
  wait "$pid" || true
  echo "$pss"
}

memory_runs=$(((runs + 2) / 3))
workspace="$data/workspace-10000.json"
node --input-type=module -e "
  const { largeWorkspace } = await import('$root/ui/bench/largeWorkspace.mjs');
  process.stdout.write(JSON.stringify(largeWorkspace({ messages: 10000 })));" >"$workspace"
workspace_kib=$(($(stat -c %s "$workspace") / 1024))
echo
echo "== Memory 5 s after drawing: PSS and USS of the process and its WebKit processes ($memory_runs runs each, alternating) =="
echo "(the floor serves the same interface build from disk: $ui_out)"
printf '%-46s %8s %8s %8s  (MiB)\n' "" min median max
kib_stats() { # min median max in MiB of the KiB figures given
  printf '%s\n' "$@" | stats | awk '{printf "%8.1f %8.1f %8.1f\n", $1 / 1024, $2 / 1024, $3 / 1024}'
}
declare -A medians
for case in seed 10000; do
  extra=()
  [ "$case" = seed ] || extra=(--workspace "$workspace")
  host_memory=()
  floor_memory=()
  for _ in $(seq 1 "$memory_runs"); do
    host_memory+=("$(memory_once "$driver" --exit-after-paint --stay "${extra[@]}")")
    floor_memory+=("$(memory_once "$build/murmurel_bench_floor" --serve "$ui_out" --stay "${extra[@]}")")
  done
  label=$([ "$case" = seed ] && echo "the seed" || echo "10,000 messages")
  for kind in pss uss; do
    field=$([ "$kind" = pss ] && echo 1 || echo 2)
    mapfile -t host_kib < <(printf '%s\n' "${host_memory[@]}" | cut -d' ' -f"$field")
    mapfile -t floor_kib < <(printf '%s\n' "${floor_memory[@]}" | cut -d' ' -f"$field")
    printf '%-46s %s\n' "Murmurel host, $label, ${kind^^}" "$(kib_stats "${host_kib[@]}")"
    printf '%-46s %s\n' "floor, same interface, $label, ${kind^^}" "$(kib_stats "${floor_kib[@]}")"
    medians[host_${case}_$kind]=$(printf '%s\n' "${host_kib[@]}" | median)
    medians[floor_${case}_$kind]=$(printf '%s\n' "${floor_kib[@]}" | median)
  done
done
printf 'workspace of 10,000 messages: %.1f MiB of JSON\n' "$(awk -v k="$workspace_kib" 'BEGIN{print k / 1024}')"
for kind in pss uss; do
  h_seed=${medians[host_seed_$kind]} h_big=${medians[host_10000_$kind]}
  f_seed=${medians[floor_seed_$kind]} f_big=${medians[floor_10000_$kind]}
  printf 'ratio host/floor, %s, seed: %.2f; 10,000 messages: %.2f (medians)\n' "${kind^^}" \
    "$(awk -v h="$h_seed" -v f="$f_seed" 'BEGIN{print h / f}')" \
    "$(awk -v h="$h_big" -v f="$f_big" 'BEGIN{print h / f}')"
  # The floor given the same workspace holds it already: it is counted once.
  printf 'ratio host with 10,000 messages / (floor with the seed + the workspace), %s: %.2f, goal <= 1.10\n' \
    "${kind^^}" "$(awk -v h="$h_big" -v f="$f_seed" -v w="$workspace_kib" 'BEGIN{print h / (f + w)}')"
  printf 'ratio host with 10,000 messages / floor with the same workspace, %s: %.2f, goal <= 1.10\n' \
    "${kind^^}" "$(awk -v h="$h_big" -v f="$f_big" 'BEGIN{print h / f}')"
done
