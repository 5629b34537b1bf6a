#!/bin/sh
# Generates the comparison benchmark media: two different 70 s 1080p H.264 videos (30 fps, a key
# frame every second) with AAC tones, the reference and a colour-shifted second view.
set -e
out="${1:-$(mktemp -d)}"
mkdir -p "$out"
make() {  # NAME FILTER FREQUENCY
  file="$out/$1"
  [ -s "$file" ] && return 0
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=s=1920x1080:r=30:d=70" \
    -f lavfi -i "sine=frequency=$3:sample_rate=48000:duration=70" \
    -vf "$2" -c:v libx264 -preset veryfast -g 30 -keyint_min 30 -sc_threshold 0 -pix_fmt yuv420p \
    -c:a aac -b:a 128k -shortest "$file"
}
make reference_1080p.mp4 null 440
make second_1080p.mp4 hue=h=120 660
echo "$out"
