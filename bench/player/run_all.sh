#!/bin/sh
# Runs every player benchmark once on the generated media; each figure is printed beside the
# mpv command-line player measured in the same run.
#   bench/player/run_all.sh [PLAYER_BENCH] [MEDIA_DIR]
# Needs a sound server for `sync` and `three` (the players use the default audio output, as in
# the application; scripts/test_services.sh starts one). With QT_QPA_PLATFORM=xcb and a DISPLAY
# the players render with OpenGL and `three` shows their pictures; otherwise in software.
set -e
here="$(cd "$(dirname "$0")" && pwd)"
bench="${1:-build/bench/player/player_bench}"
media="$("$here/make_media.sh" "${2:-/tmp/vantelo_player_bench}")"
echo "# $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg), platform ${QT_QPA_PLATFORM:-offscreen}"
quiet() { grep -v -E 'XDG_RUNTIME_DIR|VDPAU|libcuda|pw\.conf' || true; }
for f in 720p_gop30 720p_gop240 1080p_gop30 1080p_gop240; do
  echo "## adapter open → first frame shown, $f";  "$bench" adapter-open "$media/$f.mp4" 20 2>&1 | quiet
done
echo "## open → first frame, 1 s key frames";  "$bench" open  "$media/1080p_gop30.mp4" 10 2>&1 | quiet
echo "## exact seek, 1 s key frames";          "$bench" seek  "$media/1080p_gop30.mp4" 50 2>&1 | quiet
echo "## exact seek, 8 s key frames";          "$bench" seek  "$media/1080p_gop240.mp4" 50 2>&1 | quiet
echo "## pitch";                               "$bench" pitch "$media/tone_1080p.mp4" 2>&1 | quiet
echo "## three players started together";      "$bench" sync  "$media/1080p_gop30.mp4" 20 2>&1 | quiet
echo "## three players playing";               "$bench" three "$media/1080p_gop30.mp4" 10 2>&1 | quiet
