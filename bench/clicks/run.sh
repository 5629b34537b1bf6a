#!/usr/bin/env bash
# The clicks against the music, end to end: runs the real program's clicks test
# (tests/practice_clicks/clicks_host_e2e_test.cpp) RUNS times and prints, per run and per
# playing, the click − drum offsets (median, p95 of |offset|) and the count-in's largest error.
# usage: run.sh BUILD_DIR [RUNS] [OUT_DIR]      (CORES=6-9 run.sh ...: the cores for taskset, default 2-14)
set -euo pipefail
build="$(cd "$1" && pwd)"
runs="${2:-3}"
out="${3:-$(mktemp -d)}"
here="$(cd "$(dirname "$0")" && pwd)"
# Xvfb and the sound server; the test makes a null sink of its own.
# shellcheck disable=SC1091
source "$here/../../scripts/test_services.sh"
mkdir -p "$out"
for i in $(seq 1 "$runs"); do
  VANTELO_TEST_BIN_DIR="$build" taskset -c "${CORES:-2-14}" "$build/tests/practice_clicks/test_practice_clicks_host_e2e" \
    > "$out/run_$i.log" 2>&1 || echo "run $i failed (see $out/run_$i.log)"
  cp "$build/practice_clicks_artifacts/clicks_figures.json" "$out/figures_$i.json"
done
python3 - "$out" "$runs" <<'PY'
import json, sys, statistics
out, runs = sys.argv[1], int(sys.argv[2])
rows = {}
for i in range(1, runs + 1):
    for r in json.load(open(f"{out}/figures_{i}.json")):
        rows.setdefault(r["run"], []).append(r)
        print(f"run {i} {r['run']:>17}: {r['matched']}/{r['drums']} drums clicked, median {r['median_ms']:+6.2f} ms, "
              f"p95 |off| {r['p95_abs_ms']:5.2f} ms, max {r['max_abs_ms']:5.2f} ms, "
              f"count-in max |err| {r['count_in_max_abs_ms']:5.2f} ms")
print()
for name, rs in rows.items():
    offs = sorted(abs(o) for r in rs for o in r["offsets_ms"] if o is not None)
    signed = sorted(o for r in rs for o in r["offsets_ms"] if o is not None)
    p95 = offs[min(len(offs) - 1, round(0.95 * (len(offs) - 1)))]
    print(f"all runs {name:>17}: {len(offs)} clicks, median {statistics.median(signed):+6.2f} ms, "
          f"p95 |off| {p95:5.2f} ms, count-in max |err| {max(r['count_in_max_abs_ms'] for r in rs):5.2f} ms")
    # The same without each playing's first beat (the one playback starts on).
    steady = [o for r in rs for o in r["offsets_ms"][1:] if o is not None]
    offs = sorted(abs(o) for o in steady)
    p95 = offs[min(len(offs) - 1, round(0.95 * (len(offs) - 1)))]
    print(f"  without the start beat: {len(offs)} clicks, median {statistics.median(steady):+6.2f} ms, "
          f"p95 |off| {p95:5.2f} ms")
PY
echo "logs and figures in $out"
