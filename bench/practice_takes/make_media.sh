#!/bin/sh
# Generates the media of the take benchmarks into a folder (a new temporary one unless given) and
# prints it: the reference, an 80 s 1280 x 720 H.264 video (30 fps, a key frame every second) with
# an AAC tone, and the take, a 95 s 640 x 480 H.264 MP4 at 30 fps with a key frame every second
# and no sound, as the camera records it. Both carry their frame number in a grey square in the
# top-left corner (7.5 % of the width, 13 % and 10 % of the height): 20 + 4 x (the frame number
# modulo 50), so the benchmark reads back which frame each player rendered.
set -e
out="${1:-$(mktemp -d)}"
mkdir -p "$out"
mark() { echo "color=c=black:s=$1:r=30:d=$2,format=gray,geq=lum='20+4*mod(N\,50)'"; }
if [ ! -s "$out/reference_720p.mp4" ]; then
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=s=1280x720:r=30:d=80" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=80" \
    -f lavfi -i "$(mark 96x96 80)" \
    -filter_complex "[0:v][2:v]overlay=0:0:shortest=1[v]" -map "[v]" -map 1:a \
    -c:v libx264 -preset veryfast -g 30 -keyint_min 30 -sc_threshold 0 -pix_fmt yuv420p \
    -c:a aac -b:a 128k -shortest "$out/reference_720p.mp4"
fi
if [ ! -s "$out/take_480p.mp4" ]; then
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "testsrc2=s=640x480:r=30:d=95" \
    -f lavfi -i "$(mark 48x48 95)" \
    -filter_complex "[0:v]hue=h=120[h];[h][1:v]overlay=0:0:shortest=1[v]" -map "[v]" \
    -c:v libx264 -preset veryfast -g 30 -keyint_min 30 -sc_threshold 0 -pix_fmt yuv420p \
    -movflags +faststart -an "$out/take_480p.mp4"
fi
echo "$out"
