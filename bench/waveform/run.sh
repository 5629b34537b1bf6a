#!/bin/sh
# The timeline's waveform of a generated 5-minute H.264 + AAC video: made once through the host's
# channel (and stored in the cache), then found in the cache; beside the ffmpeg tool decoding the
# same sound with one thread, to raw 22 050 Hz mono samples piped to the same reduction, and to
# nothing at all. usage: run.sh BUILD_DIR [RUNS]
set -eu
build="$1"
runs="${2:-5}"
bench="$build/bench/waveform/waveform_bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
video="$work/five_minutes.mp4"
echo "generating $video (5 min, 1280x720, 30 fps, H.264 + stereo 48 kHz AAC 128 kb/s)"
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1280x720:r=30:d=300" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=300,aformat=channel_layouts=stereo" \
  -pix_fmt yuv420p -c:v libx264 -preset ultrafast -g 60 -c:a aac -b:a 128k -shortest "$video"
ls -l "$video"
mkdir -p "$work/root"
echo "load average before: $(cat /proc/loadavg)"
t() { /usr/bin/time -f "  %e s wall, %U s user, %S s sys, %M KiB peak" "$@"; }
for i in $(seq "$runs"); do
  echo "run $i"
  echo " ours (make, whole process):"
  t "$bench" make "$video" "$work/root"
  echo " ffmpeg -threads 1 ... -ac 1 -ar 22050 -f s16le - | reducer:"
  t sh -c "ffmpeg -nostdin -v error -threads 1 -i '$video' -vn -ac 1 -ar 22050 -f s16le - | '$bench' reduce"
  echo " ffmpeg -threads 1 ... -vn -f null - (decoding only):"
  t ffmpeg -nostdin -v error -threads 1 -i "$video" -vn -f null -
done
echo " ours (reuse from the cache):"
"$bench" reuse "$video" "$work/root" 50
echo "load average after: $(cat /proc/loadavg)"
