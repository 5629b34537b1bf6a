#!/bin/sh
# Generates the benchmark media: 20 s of 1080p and of 720p H.264 (30 fps) with an AAC 440 Hz
# tone, for each size one file with a key frame every second and one with key frames 8 s apart,
# and 6 s of 1080p with a key frame every second for the pitch measurement.
set -e
out="${1:-/tmp/vantelo_player_bench}"
mkdir -p "$out"
make() {  # NAME GOP SECONDS [SIZE]
  file="$out/$1"
  [ -s "$file" ] && return 0
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=s=${4:-1920x1080}:r=30:d=$3" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$3" \
    -c:v libx264 -preset veryfast -g "$2" -keyint_min "$2" -sc_threshold 0 -pix_fmt yuv420p \
    -c:a aac -b:a 128k -shortest "$file"
}
make 1080p_gop30.mp4 30 20
make 1080p_gop240.mp4 240 20
make 720p_gop30.mp4 30 20 1280x720
make 720p_gop240.mp4 240 20 1280x720
make tone_1080p.mp4 30 6
echo "$out"
