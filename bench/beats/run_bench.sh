#!/usr/bin/env bash
# Beats benchmarks in one go: installs the bench-only tools, renders the song corpus, runs the
# tempo-accuracy comparison and the 90-second analysis-time comparison with aubio.
#
# Usage: bench/beats/run_bench.sh [BUILD_DIR]   (default: build; the targets beats_tempo_accuracy,
#        beats_analysis_speed and vantelo-cli must be built there)
#
# Bench-only tools (never needed by the tests, so not in scripts/setup.sh):
#   Debian: lmms, hydrogen (the songs and their renderers), aubio-tools, bpm-tools (references);
#   npm, installed into BUILD_DIR/node_ref: music-tempo, essentia.js (references).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"

need=()
for pkg in lmms hydrogen aubio-tools bpm-tools sox ffmpeg time python3-numpy; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if [ "${#need[@]}" -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get install -y --no-install-recommends "${need[@]}"
fi

node_ref="$build/node_ref"
if [ ! -d "$node_ref/node_modules/music-tempo" ] || [ ! -d "$node_ref/node_modules/essentia.js" ]; then
  mkdir -p "$node_ref"
  (cd "$node_ref" && { [ -f package.json ] || npm init -y >/dev/null; } && npm install --no-audit --no-fund music-tempo essentia.js)
fi

corpus="$build/beats_corpus"
python3 "$here/make_corpus.py" "$corpus" --jobs "${BEATS_JOBS:-3}"

echo "== tempo accuracy (the on-device analyzer beside the reference tools, same run)"
VANTELO_NODE_REF="$node_ref" "$build/bench/beats/beats_tempo_accuracy" "$corpus" --verbose

echo "== analysis time of 90 s of audio"
wav="$build/beats_90s.wav"
first="$(head -n1 "$corpus/corpus.tsv" | cut -f1)"
# The first song that lasts at least 90 s.
while IFS=$'\t' read -r name _ _; do
  if [ "$(soxi -D "$corpus/$name.wav" | cut -d. -f1)" -ge 90 ]; then first="$name"; break; fi
done < "$corpus/corpus.tsv"
sox "$corpus/$first.wav" "$wav" trim 0 90
"$build/bench/beats/beats_analysis_speed" "$wav" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
# Whole processes in turn on the same file (GNU time; quote the medians).
times="$build/beats_times.txt"
: > "$times"
for run in 1 2 3 4 5; do
  /usr/bin/time -a -o "$times" -f "vantelo-cli beats analyze  %e s wall  %U s user  %M KiB" \
    "$build/cli/vantelo-cli" beats analyze "$wav" >/dev/null
  /usr/bin/time -a -o "$times" -f "aubio tempo -r 44100       %e s wall  %U s user  %M KiB" \
    aubio tempo -r 44100 -i "$wav" >/dev/null 2>&1 || true
done
sort "$times"

echo "== count \"1\" on the bar line: generated dance songs, clean and as a phone records them"
set_dir="$(mktemp -d)"
trap 'rm -rf "$set_dir"' EXIT
/usr/bin/python3 "$here/make_dance_set.py" "$set_dir" --songs 24 --seed "${BEATS_SET_SEED:-2026}" >/dev/null
/usr/bin/python3 "$here/downbeat_accuracy.py" "$set_dir" "$build/cli/vantelo-cli"
