#!/usr/bin/env bash
# Starts what the end-to-end and device tests need, when it is not running yet:
#  - an X server (Xvfb) on $DISPLAY (default :99) for tests that open real windows;
#  - a PulseAudio daemon with a 48 kHz null sink as the default output, kept busy by a silent
#    stream (an idle null sink stalls the first audio by about two seconds).
# Source it: it exports DISPLAY.
# The display is the caller's DISPLAY when its server is alive; else an Xvfb is started on that
# number (default :99). A socket or lock file left by a server that has since died does not count:
# the server is alive only when the process named in its lock file still runs. When that number
# cannot be had, Xvfb picks a free one itself.
x_display_alive() {
  local lock="/tmp/.X$1-lock" pid
  [ -S "/tmp/.X11-unix/X$1" ] && [ -r "$lock" ] || return 1
  pid="$(tr -dc '0-9' < "$lock")"
  [ -n "$pid" ] && [ -d "/proc/$pid" ]
}
export DISPLAY="${DISPLAY:-:99}"
display_number="${DISPLAY#:}"
display_number="${display_number%%.*}"
if ! x_display_alive "$display_number"; then
  Xvfb ":${display_number}" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  for _ in $(seq 1 50); do x_display_alive "$display_number" && break; sleep 0.1; done
  if ! x_display_alive "$display_number"; then
    displayfd_file="$(mktemp)"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$displayfd_file" >/dev/null 2>&1 &
    for _ in $(seq 1 50); do [ -s "$displayfd_file" ] && break; sleep 0.1; done
    display_number="$(tr -dc '0-9' < "$displayfd_file")"
    rm -f "$displayfd_file"
    export DISPLAY=":${display_number}"
  fi
fi
if command -v pulseaudio >/dev/null 2>&1; then
  if ! pactl info >/dev/null 2>&1; then
    pulseaudio --daemonize=yes --exit-idle-time=-1 --system=false \
      --load="module-null-sink sink_name=null48 rate=48000 channels=1" >/dev/null 2>&1 || true
    for _ in $(seq 1 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  fi
  if pactl info >/dev/null 2>&1; then
    pactl list short sinks 2>/dev/null | grep -q null48 || \
      pactl load-module module-null-sink sink_name=null48 rate=48000 channels=1 >/dev/null 2>&1 || true
    pactl set-default-sink null48 >/dev/null 2>&1 || true
    pactl set-default-source null48.monitor >/dev/null 2>&1 || true
    if ! pgrep -f "pacat -d null48" >/dev/null 2>&1; then
      pacat -d null48 --latency-msec=10 --rate=48000 --channels=1 --format=float32le --raw /dev/zero \
        >/dev/null 2>&1 &
    fi
  fi
fi
