#!/usr/bin/env bash
# Builds the Debian package from a build folder, checks it (lintian, desktop-file-validate,
# appstreamcli), installs it with apt-get, starts the installed program from its menu entry's
# command under an X server and waits for its library window, imports a video with the installed
# vantelo-cli, and removes the package again. Needs root (it installs the package).
#   bash scripts/check_package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
bash scripts/setup.sh
apt-get install -y --no-install-recommends lintian desktop-file-utils appstream dpkg-dev >/dev/null

cmake --build "$build" -j "$(nproc)"
rm -f "$build"/vantelo_*.deb
(cd "$build" && cpack -G DEB)
deb="$(ls "$build"/vantelo_*.deb)"

echo "== lintian"
lintian --fail-on error "$deb"
echo "== desktop-file-validate"
desktop-file-validate packaging/org.vantelo.Vantelo.desktop
echo "== appstreamcli validate"
appstreamcli validate --no-net "$build/packaging/org.vantelo.Vantelo.metainfo.xml"

echo "== install"
apt-get install -y "./$deb" >/dev/null
trap 'apt-get remove -y vantelo >/dev/null 2>&1 || true' EXIT

work="$(mktemp -d)"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$HOME/Documents" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

echo "== installed vantelo-cli imports a video"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x180:rate=30 -t 2 -c:v libx264 -pix_fmt yuv420p "$work/lesson.mp4"
/usr/bin/vantelo-cli library import --title "安装检查" "$work/lesson.mp4"
/usr/bin/vantelo-cli library list | grep -q "安装检查"
/usr/bin/vantelo --version

echo "== installed program from its menu entry"
exec_line="$(sed -n 's/^Exec=//p' /usr/share/applications/org.vantelo.Vantelo.desktop)"
# An X server of its own, so no other window can cover the program's.
displayfd="$work/display"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$displayfd" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 50); do [ -s "$displayfd" ] && break; sleep 0.1; done
export DISPLAY=":$(tr -dc '0-9' < "$displayfd")"
$exec_line >"$work/program.log" 2>&1 &
program=$!
window=""
for _ in $(seq 1 100); do
  window="$(xdotool search --onlyvisible --name '^Vantelo$' 2>/dev/null | head -1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then echo "no window"; cat "$work/program.log"; kill "$program"; exit 1; fi
sleep 2
# A picture of the window, to look at: the X server's screen cut to the window's place.
eval "$(xdotool getwindowgeometry --shell "$window")"
shot="${VANTELO_PACKAGE_SHOT:-$build/installed-program.png}"
ffmpeg -loglevel error -y -f x11grab -video_size "${WIDTH}x${HEIGHT}" -i "${DISPLAY}+${X},${Y}" \
  -frames:v 1 "$shot"
echo "screenshot: $shot"
kill -TERM "$program"
wait "$program" || true
kill "$xvfb" || true
echo "window $window shown"

echo "== remove"
apt-get remove -y vantelo >/dev/null
trap - EXIT
for f in /usr/bin/vantelo /usr/bin/vantelo-cli /usr/share/applications/org.vantelo.Vantelo.desktop \
         /usr/lib/*/vantelo/libvantelo_app.so; do
  if [ -e "$f" ]; then echo "left behind: $f"; exit 1; fi
done
echo "package check passed"
