#!/usr/bin/env bash
# Cold start of `vantelo` to its library screen painted with N packs (default 500), beside a
# minimal Qt Widgets program that shows one window, alternated run by run; prints the median
# wall time of each and their ratio.
#   bench/shell/run_start_bench.sh BUILD_DIR [RUNS=10] [PACKS=500]
# Needs an X display (DISPLAY); `source scripts/test_services.sh` starts one.
set -euo pipefail
build="${1:?usage: run_start_bench.sh BUILD_DIR [RUNS] [PACKS]}"
runs="${2:-10}"
packs="${3:-500}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
"$build/bench/shell/bench_shell_make_library" "$home" "$packs" >/dev/null

# Wall time of one run in milliseconds.
wall_ms() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

app=(env HOME="$home" VANTELO_EXIT_AFTER_LIBRARY_PAINT=1 "$build/host/vantelo")
ref=("$build/bench/shell/bench_shell_minimal_window")
"${app[@]}" >/dev/null 2>&1; "${ref[@]}" >/dev/null 2>&1   # warm-up
a=(); b=()
for _ in $(seq 1 "$runs"); do
  a+=("$(wall_ms "${app[@]}")")
  b+=("$(wall_ms "${ref[@]}")")
done
ma=$(printf '%s\n' "${a[@]}" | median)
mb=$(printf '%s\n' "${b[@]}" | median)
echo "vantelo, $packs packs, to the library painted: median $ma ms of $runs"
echo "minimal Qt Widgets window:                    median $mb ms of $runs"
awk -v a="$ma" -v b="$mb" 'BEGIN {printf "ratio: %.2f (goal: at most 1.5)\n", a / b}'
