#!/bin/sh
# Times the host media services beside the ffmpeg tool doing the same job, on a generated
# 5-minute 1080p H.264 + AAC file. usage: run.sh BUILD_DIR [WORK_DIR]
set -eu
build="$1"
work="${2:-${TMPDIR:-/tmp}/vantelo_media_bench}"
bench="$build/bench/host_media/bench_host_media"
mkdir -p "$work/out"
video="$work/long1080.mp4"
if [ ! -f "$video" ]; then
  echo "generating $video (5 min, 1920x1080, 30 fps, H.264 + stereo AAC)"
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30:d=300" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=300,aformat=channel_layouts=stereo" \
    -pix_fmt yuv420p -c:v libx264 -preset veryfast -g 60 -c:a aac -b:a 128k -shortest "$video"
fi

wav_ours="$bench extract-wav $video 90"
wav_tool="ffmpeg -nostdin -v error -y -t 90 -i $video -ac 1 -ar 22050 -f wav $work/out/ref.wav"
cover_ours="$bench thumbnail $video $work/out/cover.jpg"
cover_tool="ffmpeg -nostdin -v error -y -ss 0.5 -i $video -frames:v 1 -vf scale=512:288 -q:v 4 $work/out/ref.jpg"

if command -v hyperfine >/dev/null 2>&1; then
  hyperfine --warmup 1 --runs 10 -N "$wav_ours" "$wav_tool"
  hyperfine --warmup 1 --runs 10 -N "$cover_ours" "$cover_tool"
else
  for cmd in "$wav_ours" "$wav_tool" "$cover_ours" "$cover_tool"; do
    echo "== $cmd"
    $cmd >/dev/null
    for _ in 1 2 3 4 5; do /usr/bin/time -f "%e s wall, %U s user, %M KiB peak" $cmd >/dev/null; done
  done
fi
