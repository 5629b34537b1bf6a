#!/bin/sh
# Generates the benchmark media: 20 s of 1080p H.264 (30 fps) with an AAC 440 Hz tone, one file
# with a key frame every second and one with key frames 8 s apart.
set -e
out="${1:-/tmp/vantelo_player_bench}"
mkdir -p "$out"
for gop in 30 240; do
  file="$out/1080p_gop${gop}.mp4"
  [ -s "$file" ] && continue
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=s=1920x1080:r=30:d=20" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=20" \
    -c:v libx264 -preset veryfast -g "$gop" -keyint_min "$gop" -sc_threshold 0 -pix_fmt yuv420p \
    -c:a aac -b:a 128k -shortest "$file"
done
echo "$out"
