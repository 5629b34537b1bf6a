#!/usr/bin/env bash
# How each pitch-keeping stretcher the player offers moves the drums of the clicks test's video,
# and whether it still sounds whole: every candidate plays the media straight into a file (mpv's
# ao=pcm, no sound device), then
#   - clicks_stretched_drums finds the drums at 0.7x and tells how far each lies from its even
#     place,
#   - stretch_quality.py checks a 55 Hz, a 110 Hz and a 440 Hz tone, chords with drums and a voiced buzz in
#     syllables at 0.5x and 0.75x against the same sound at 1.0x: level, clipping, gaps, the
#     tone's frequency and how much of it is not the tone.
# usage: stretchers.sh BUILD_DIR [CORES]        (CORES for taskset, default 2-14)
set -euo pipefail
build="$(cd "$1" && pwd)"
cores="${2:-2-14}"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

gen() {  # NAME SECONDS EXPRESSION...: mono AAC at 48 kHz
  taskset -c "$cores" ffmpeg -v error -y -f lavfi -i "aevalsrc='$3':s=48000:d=$2" -c:a aac -b:a 256k "$1"
}
beat='mod(t-1.2,0.6)'
bar='floor((t-1.2)/0.6)'
taskset -c "$cores" ffmpeg -v error -y -f lavfi -i testsrc2=s=640x360:r=25:d=24 \
  -f lavfi -i "aevalsrc='if(gte(t,1.2),(2*random(0)-1)*exp(-$beat/0.012)*(0.25+0.15*eq(mod($bar,2),1)),0)':s=48000:d=24" \
  -f lavfi -i "aevalsrc='if(gte(t,1.2)*eq(mod($bar,2),0),0.5*sin(2*PI*55*$beat)*exp(-$beat/0.08)*min(1,$beat/0.004),0)':s=48000:d=24" \
  -filter_complex "[1:a]highpass=f=4000,highpass=f=4000,highpass=f=4000[hat];[2:a]lowpass=f=150,lowpass=f=150[kick];[hat][kick]amix=inputs=2:normalize=0[a]" \
  -map 0:v -map "[a]" -c:v libx264 -preset ultrafast -g 25 -pix_fmt yuv420p -c:a aac -b:a 256k drums.mp4
gen tone55.m4a 8 '0.5*sin(2*PI*55*t)'
gen tone110.m4a 8 '0.5*sin(2*PI*110*t)'
gen tone440.m4a 8 '0.5*sin(2*PI*440*t)'
# Chords changing every 1.2 s (A minor, F, C, G) with a short noise drum on every beat.
root='if(eq(mod(floor(t/1.2),4),0),220,if(eq(mod(floor(t/1.2),4),1),174.6,if(eq(mod(floor(t/1.2),4),2),261.6,196)))'
gen music.m4a 8 "0.15*(sin(2*PI*$root*t)+sin(2*PI*$root*1.2599*t)+sin(2*PI*$root*1.4983*t))+0.2*(2*random(0)-1)*exp(-mod(t,0.6)/0.01)"
# A voiced buzz (harmonics of a pitch gliding between 95 and 145 Hz) in syllables of 0.25 s.
phase='2*PI*(120*t-25/(2*PI*0.7)*cos(2*PI*0.7*t))'
gen speech.m4a 8 "0.12*(sin($phase)+0.8*sin(2*$phase)+0.6*sin(3*$phase)+0.4*sin(5*$phase)+0.3*sin(7*$phase))*pow(sin(PI*t*4),2)"

play() {  # OUT SPEED FILE [OPTIONS...]
  local out=$1 speed=$2 file=$3
  shift 3
  taskset -c "$cores" mpv --no-config --no-video --speed="$speed" --ao=pcm --ao-pcm-file="$out" --ao-pcm-waveheader=no \
    --audio-channels=mono --audio-samplerate=48000 --audio-format=float "$@" "$file" > /dev/null 2>&1
}
for m in tone55 tone110 tone440 music speech; do play "ref_$m.raw" 1.0 "$m.m4a"; done

candidates=(
  "default|"
  "scaletempo2:window-size=10:search-interval=15|--af=scaletempo2=window-size=10:search-interval=15"
  "scaletempo2:window-size=5:search-interval=10|--af=scaletempo2=window-size=5:search-interval=10"
  "scaletempo2:window-size=5:search-interval=5|--af=scaletempo2=window-size=5:search-interval=5"
  "scaletempo2:window-size=3:search-interval=6|--af=scaletempo2=window-size=3:search-interval=6"
  "scaletempo|--af=scaletempo"
  "rubberband|--af=rubberband"
  "rubberband:window=short|--af=rubberband=window=short"
  "rubberband:engine=faster|--af=rubberband=engine=faster"
  "no pitch keeping|--audio-pitch-correction=no"
)
for entry in "${candidates[@]}"; do
  name="${entry%%|*}"
  opt="${entry#*|}"
  args=()
  [ -n "$opt" ] && args=("$opt")
  echo "== $name"
  play slow.raw 0.7 drums.mp4 --end=22 "${args[@]}"
  "$build/bench/clicks/clicks_stretched_drums" slow.raw 0.7 | grep -v '^[-+]' | sed 's/^/  drums at 0.7x: /'
  play slow.raw 0.5 drums.mp4 --end=22 "${args[@]}"
  "$build/bench/clicks/clicks_stretched_drums" slow.raw 0.5 | grep -v '^[-+]' | sed 's/^/  drums at 0.5x: /'
  play one.raw 1.0 drums.mp4 --end=22 "${args[@]}"
  echo "  drums at 1.0x: $("$build/bench/clicks/clicks_stretched_drums" one.raw 1.0 | tail -1)"
  for speed in 0.5 0.75; do
    for m in tone55 tone110 tone440 music speech; do
      kind=$m
      case $m in tone*) kind=tone ;; esac
      play "s_$m.raw" "$speed" "$m.m4a" "${args[@]}"
      echo "  ${speed}x $m: $(python3 "$here/stretch_quality.py" "$kind" "s_$m.raw" "ref_$m.raw")"
    done
  done
done
