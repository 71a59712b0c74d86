#!/usr/bin/env bash
# Drags files onto the application window as a person would: a window of the
# test's own (drag_source.cpp) offers them as a file list, and xdotool moves
# it onto the window titled "Korvane" with the button held. Needs DISPLAY
# (Xvfb) and the application's window already shown.
#   drag_files.sh DRAG_SOURCE LOG FILE...
set -euo pipefail
drag_source=$1 log=$2
shift 2

target=$(xdotool search --sync --onlyvisible --name "^Korvane$" | head -n 1)
"$drag_source" "Korvane drag source" "$@" > "$log" & source_pid=$!
trap 'kill $source_pid 2>/dev/null; wait $source_pid 2>/dev/null || true' EXIT
source=$(xdotool search --sync --onlyvisible --name "^Korvane drag source$" | head -n 1)
# Side by side: the source right of the application window.
xdotool windowmove --sync "$target" 0 0
xdotool windowmove --sync "$source" 1170 40
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$source")"
from_x=$((X + WIDTH / 2)) from_y=$((Y + HEIGHT / 2))
eval "$(xdotool getwindowgeometry --shell "$target")"
to_x=$((X + WIDTH / 2)) to_y=$((Y + HEIGHT / 2))

xdotool mousemove --sync "$from_x" "$from_y"
sleep 0.2
xdotool mousedown 1
sleep 0.2
# In steps, so that the source sees a drag and the target sees it arrive.
for i in $(seq 1 30); do
  xdotool mousemove $((from_x + (to_x - from_x) * i / 30)) $((from_y + (to_y - from_y) * i / 30))
  sleep 0.05
done
sleep 0.3
xdotool mouseup 1
# The drop's data is read from the source after the button is let go.
sleep 0.5
