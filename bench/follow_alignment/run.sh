#!/bin/sh
# The follow take's clock alignment on the real program (see README.md). Usage:
#   bench/follow_alignment/run.sh [build folder] [samples] [folder to keep the stage screenshot and the take]
set -e
build=${1:-build}
shift || true
exec taskset -c 2-14 "$build/bench/follow_alignment/follow_alignment_bench" "$@"
