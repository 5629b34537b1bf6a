#!/usr/bin/env bash
# Starts what the end-to-end and device tests need, when it is not running yet:
#  - an X server (Xvfb) on $DISPLAY (default :99) for tests that open real windows;
#  - a PulseAudio daemon with a 48 kHz null sink as the default output, kept busy by a silent
#    stream (an idle null sink stalls the first audio by about two seconds).
# Source it: it exports DISPLAY.
# The display is the caller's DISPLAY when set, else :99; its server is started unless its socket
# is already there (another X server on the machine is not enough).
export DISPLAY="${DISPLAY:-:99}"
display_number="${DISPLAY#:}"
display_number="${display_number%%.*}"
if [ ! -S "/tmp/.X11-unix/X${display_number}" ]; then
  Xvfb ":${display_number}" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  for _ in $(seq 1 50); do [ -S "/tmp/.X11-unix/X${display_number}" ] && break; sleep 0.1; done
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
