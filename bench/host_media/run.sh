#!/bin/sh
# Times the host media services, run through vantelo-cli (the same channel handlers the
# program registers), beside the ffmpeg tool doing the same job, on a generated 5-minute
# 1080p H.264 + AAC file. usage: run.sh BUILD_DIR [WORK_DIR]
set -eu
build="$1"
work="${2:-${TMPDIR:-/tmp}/vantelo_media_bench}"
cli="$build/cli/vantelo-cli"
mkdir -p "$work/out" "$work/tmp"
video="$work/long1080.mp4"
if [ ! -f "$video" ]; then
  echo "generating $video (5 min, 1920x1080, 30 fps, H.264 + stereo 48 kHz AAC)"
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=30:d=300" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=300,aformat=channel_layouts=stereo" \
    -pix_fmt yuv420p -c:v libx264 -preset veryfast -g 60 -c:a aac -b:a 128k -shortest "$video"
fi
# The WAV files of extract-wav go to the temporary folder; keep them in the work folder.
export TMPDIR="$work/tmp"

wav_ours="$cli media extract-wav $video --max-sec 90"
wav_tool="ffmpeg -nostdin -v error -y -t 90 -i $video -ac 1 -ar 22050 -f wav $work/out/ref.wav"
cover_ours="$cli media thumbnail $video $work/out/cover.jpg"
# Two decoding threads, as ours uses (the tool would start one per core otherwise).
cover_tool="ffmpeg -nostdin -v error -y -threads 2 -ss 0.5 -i $video -frames:v 1 -vf scale=512:288 $work/out/ref.jpg"
# The check of a picked video (open, decode one frame), on the video and on 4 GiB of zeros
# (refused); the tool decodes the first video frame of the same file.
zeros="$work/zeros_4g.mp4"
[ -f "$zeros" ] || truncate -s 4G "$zeros"
check_ours="$cli media check $video"
check_tool="ffprobe -v error -select_streams v:0 -read_intervals %+#1 -show_entries frame=width -of csv=p=0 $video"
zeros_ours="$cli media check $zeros"
zeros_tool="ffprobe -v error -select_streams v:0 -read_intervals %+#1 -show_entries frame=width -of csv=p=0 $zeros"

if command -v hyperfine >/dev/null 2>&1; then
  hyperfine --warmup 1 --runs 15 -N "$wav_ours" "$wav_tool"
  hyperfine --warmup 1 --runs 15 -N "$cover_ours" "$cover_tool"
  hyperfine --warmup 1 --runs 15 -N "$check_ours" "$check_tool"
  hyperfine --warmup 1 --runs 15 -N -i "$zeros_ours" "$zeros_tool"
else
  # Each pair in turn (ours, the tool, ours, …), so a drift of the machine's speed hits both.
  for pair in wav cover check zeros; do
    case "$pair" in
      wav) a="$wav_ours"; b="$wav_tool" ;;
      cover) a="$cover_ours"; b="$cover_tool" ;;
      check) a="$check_ours"; b="$check_tool" ;;
      zeros) a="$zeros_ours"; b="$zeros_tool" ;;
    esac
    # The refusals exit with a failure status: that is their answer, not an error of the run.
    $a >/dev/null 2>&1 || true
    $b >/dev/null 2>&1 || true
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      for cmd in "$a" "$b"; do
        /usr/bin/time -f "%e s wall, %U s user, %S s sys, %M KiB peak :: $cmd" $cmd >/dev/null 2>"$work/out/err" || true
        tail -n 1 "$work/out/err" >&2
      done
    done
  done
fi
rm -f "$work"/tmp/vantelo_beats_*.wav
