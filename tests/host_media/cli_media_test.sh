#!/bin/sh
# vantelo-cli media: the same channel handlers from the command line.
# usage: cli_media_test.sh PATH_TO_VANTELO_CLI
set -eu
cli="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"
fail() { echo "FAIL: $*" >&2; exit 1; }

ffmpeg -nostdin -v error -y -f lavfi -i testsrc=s=320x240:r=25:d=1 -f lavfi -i sine=frequency=440:duration=1 \
  -pix_fmt yuv420p -c:v libx264 -c:a aac -shortest "$work/clip.mp4"

# extract-wav prints the written path; the file is a 22 050 Hz mono WAV in the temporary folder.
wav=$("$cli" media extract-wav "$work/clip.mp4" --max-sec 0.5)
case "$wav" in "$TMPDIR"/vantelo_beats_*.wav) ;; *) fail "unexpected path $wav" ;; esac
[ "$(head -c 4 "$wav")" = "RIFF" ] || fail "not a WAV"
size=$(wc -c < "$wav")
[ "$size" -eq $((44 + 2 * 11025)) ] || fail "0.5 s should give 11025 samples, file has $size bytes"

# A channel error: "code: message" on stderr, exit status 2, nothing on stdout.
set +e
out=$("$cli" media extract-wav "$work/missing.mp4" 2>"$work/err")
status=$?
set -e
[ "$status" -eq 2 ] || fail "missing file: status $status"
[ -z "$out" ] || fail "missing file printed $out"
[ "$(cat "$work/err")" = "extract_failed: 找不到视频文件" ] || fail "stderr was: $(cat "$work/err")"

set +e
"$cli" media extract-wav "$work/clip.mp4" --sample-rate 44100 2>"$work/err" >/dev/null
status=$?
set -e
[ "$status" -eq 2 ] || fail "bad rate: status $status"
[ "$(cat "$work/err")" = "extract_failed: 分析时长须在120秒以内，采样率须为22050" ] || fail "stderr was: $(cat "$work/err")"

# thumbnail writes the cover (its folder created) and prints the path given.
cover=$("$cli" media thumbnail "$work/clip.mp4" "$work/covers/new/c.jpg")
[ "$cover" = "$work/covers/new/c.jpg" ] || fail "thumbnail printed $cover"
[ "$(head -c 3 "$cover" | od -An -tx1 | tr -d ' ')" = "ffd8ff" ] || fail "cover is not a JPEG"

set +e
"$cli" media thumbnail "$work/missing.mp4" "$work/c.jpg" 2>"$work/err" >/dev/null
status=$?
set -e
[ "$status" -eq 2 ] || fail "thumbnail of missing file: status $status"
[ "$(cat "$work/err")" = "thumbnail_failed: 视频文件不存在" ] || fail "stderr was: $(cat "$work/err")"

# check answers true for a video, and "not_playable: …" with status 2 for what is none.
[ "$("$cli" media check "$work/clip.mp4")" = "true" ] || fail "check of a video"
truncate -s 1G "$work/zeros.mp4"
for bad in "$work/zeros.mp4" /dev/zero "$work/missing.mp4"; do
  set +e
  out=$("$cli" media check "$bad" 2>"$work/err")
  status=$?
  set -e
  [ "$status" -eq 2 ] || fail "check of $bad: status $status"
  [ -z "$out" ] || fail "check of $bad printed $out"
  case "$(cat "$work/err")" in not_playable:\ ?*) ;; *) fail "check of $bad: stderr was $(cat "$work/err")" ;; esac
done

set +e
"$cli" media thumbnail "$work/clip.mp4" 2>/dev/null
status=$?
set -e
[ "$status" -eq 64 ] || fail "usage error: status $status"
echo "cli media: all checks passed"
