#!/usr/bin/env bash
# Runs the window tests given (program and arguments) on the X display of
# xvfb-run, under the openbox window manager: real activation and focus,
# and a frame the manager reports.
set -uo pipefail
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill $wm 2>/dev/null; wait $wm 2>/dev/null' EXIT
# Ready once it has claimed the screen.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "openbox did not start" >&2; exit 1; }
QT_QPA_PLATFORM=xcb R2Q_EXPECT_FRAME=1 "$@"
