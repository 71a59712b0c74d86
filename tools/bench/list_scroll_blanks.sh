#!/usr/bin/env bash
# Whether the long list shows blank stretches while it scrolls: the test
# build of the application (korvane_desktop_testable) under Xvfb gets a
# folder of COUNT small workbooks dragged onto it, the destination chosen
# and Shrink pressed (with IDLE=1 the list is scrolled without a run); then
# real X input (xdotool) scrolls the list: wheel bursts down and up, End,
# Home, Page Down and Up, arrow keys, and a drag of the scroll bar's thumb
# (found on a screenshot of the list's right edge, where the web view draws
# it; the run fails unless the thumb followed the pointer and the list went
# where the thumb says). A
# screenshot of the window is taken about every 100 ms throughout (ImageMagick
# `import`), and each is searched for a stretch of 40 px or more of the list
# in which no line holds anything but the list's background: no row drawn
# there. Prints one line per blank screenshot and the count (target: 0).
# The screenshots stay in WORK/shots for looking at.
#
# Run it on the cores to measure, e.g. `SHOT_CORES=0-1 taskset -c 4-7
# list_scroll_blanks.sh ...`: the application and its run's workers inherit
# them, and the screenshots are taken on SHOT_CORES. Not part of `make test`.
#   tools/bench/list_scroll_blanks.sh APP DRAG_SOURCE [COUNT] [WORK]
set -euo pipefail
app=$(realpath "$1")
drag_source=$(realpath "$2")
count=${3:-10000}
work=${4:-/tmp/korvane-scroll-bench}
here=$(cd "$(dirname "$0")" && pwd)
tests="$here/../../apps/desktop/tests"
fixture="$here/../../core/testing/fixtures/empty_strings.xlsx"

rm -rf "$work" && mkdir -p "$work/books" "$work/out" "$work/shots"
python3 - "$fixture" "$work/books" "$count" <<'PY'
import shutil, sys
fixture, books, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
for i in range(count):
    shutil.copyfile(fixture, f"{books}/book-{i:05}.xlsx")
PY
printf 'const FLOW = {count: %d, out: "%s", idle: %s, runFirstMs: %d};\n' "$count" "$work/out" \
  "$([[ ${IDLE:-0} == 1 ]] && echo true || echo false)" "${RUN_FIRST_MS:-500}" > "$work/script.js"
cat "$here/list_scroll_blanks.js" >> "$work/script.js"
mkfifo "$work/continue"

export KORVANE_TEST_SCRIPT="$work/script.js" KORVANE_TEST_RESULT="$work/result.json" KORVANE_TEST_CONTINUE="$work/continue"
export KORVANE_TEST_PICK="$work/out"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_BACKEND=x11
echo "workbooks: $count, cores: $(nproc), $([[ ${IDLE:-0} == 1 ]] && echo idle || echo 'during a run'), load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  app=$1 drag_source=$2 work=$3 tests=$4 shot_cores=$5
  result() { cat "$work/result.json" 2>/dev/null || true; }
  "$app" & app_pid=$!
  trap "kill \$app_pid 2>/dev/null; wait" EXIT
  for _ in $(seq 1 600); do [[ "$(result)" == ready ]] && break; sleep 0.1; done
  [[ "$(result)" == ready ]] || { echo "the page never got ready"; exit 1; }
  "$tests/drag_files.sh" "$drag_source" "$work/drag.log" "$work/books"
  for _ in $(seq 1 3000); do [[ "$(result)" == "scroll "* ]] && break; sleep 0.1; done
  text=$(result)
  [[ $text == "scroll "* ]] || { echo "the page never asked for the scroll: $text"; exit 1; }
  window=$(xdotool search --onlyvisible --name "^Korvane$" | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # The list on the screen: the web view fills the window below its title bar.
  python3 - "${text#scroll }" "$X" "$Y" "$WIDTH" "$HEIGHT" > "$work/list.env" <<PY
import json, sys
r = json.loads(sys.argv[1])
x, y, w, h = map(int, sys.argv[2:6])
vx, vy = x + (w - r["innerWidth"]) // 2, y + h - r["innerHeight"]
print(f"win_x={x} win_y={y} win_w={w} win_h={h}")
left, top, width, height = (r[k] for k in ("left", "top", "width", "height"))
print(f"list_x={vx + left} list_y={vy + top} list_w={width} list_h={height}")
PY
  . "$work/list.env"
  cx=$((list_x + list_w / 2)) cy=$((list_y + list_h / 2))
  # A screenshot started every 100 ms until the input is over: `import`
  # takes longer than that to start, so several run at once, each on the
  # cores of SHOT_CORES when set (to keep them off the measured ones).
  pin=()
  [[ -n $shot_cores ]] && pin=(taskset -c "$shot_cores")
  (
    n=0
    while [[ ! -e "$work/input-done" ]]; do
      # At most four at once: more would keep the X server from the input.
      while (( $(jobs -rp | wc -l) >= 4 )); do wait -n; done
      "${pin[@]}" import -window root -crop "${win_w}x${win_h}+${win_x}+${win_y}" "$work/shots/$(printf %04d $n).png" 2>/dev/null &
      n=$((n + 1))
      sleep 0.1
    done
    wait
  ) & shots_pid=$!
  wheel() { xdotool click --repeat "$2" --delay 12 "$1"; sleep "$3"; }
  key() { xdotool key --delay "${3:-0}" $(printf "%s " $(yes "$1" | head -n "$2")); sleep 0.35; }
  # Where the thumb of the scroll bar is drawn, in screen coordinates ("x top
  # length", or nothing): on a screenshot of the right edge of the list, the
  # longest upright run of pixels unlike the rest of their column, short of
  # the whole height of the list (a focus ring).
  edge=14
  thumb() {
    import -window root -crop "${edge}x${list_h}+$((list_x + list_w - edge))+${list_y}" "$work/$1.png"
    python3 - "$work/$1.png" $((list_x + list_w - edge)) "$list_y" <<PY
import subprocess, sys
shot, x0, y0 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
w, h = map(int, subprocess.run(["identify", "-format", "%w %h", shot], capture_output=True, text=True, check=True).stdout.split())
raw = subprocess.run(["convert", shot, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
best = None
for x in range(w):
    column = [raw[(y * w + x) * 3:(y * w + x) * 3 + 3] for y in range(h)]
    usual = max(set(column), key=column.count)
    run = 0
    for y, pixel in enumerate(column + [usual]):
        if pixel != usual:
            run += 1
            continue
        if 8 <= run < 0.9 * h and (best is None or run > best[2]):
            best = (x, y - run, run)
        run = 0
if best:
    print(x0 + best[0], y0 + best[1], best[2])
PY
  }
  # The thumb once the web view has drawn its last move: the same on two
  # screenshots in a row (a loaded machine draws late). The scroll bar shows
  # in full only while the pointer moves over it (it fades soon after), so
  # the pointer is nudged a pixel at X Y before each screenshot.
  settled_thumb() {
    local seen="" now try
    for try in $(seq 1 15); do
      xdotool mousemove "$2" $(($3 + try % 2))
      sleep 0.3
      now=$(thumb "$1")
      [[ -n $now && $now == "$seen" ]] && break
      seen=$now
    done
    echo "$now"
  }
  xdotool mousemove --sync "$cx" "$cy"
  sleep 0.3
  for _ in 1 2 3; do wheel 5 10 0.3; done
  wheel 5 25 0.5
  wheel 4 15 0.5
  # A click gives the keys to the list (during a run a click changes nothing).
  xdotool click 1
  sleep 0.3
  key End 1; key Home 1; key Next 6 120; key Prior 3 120; key End 1; key Up 12 40; key Home 1
  # The scroll bar: its thumb, shown while the pointer is near, is taken by
  # its middle and dragged half the height of the list towards the farther
  # end of its track (less if the track ends sooner). The page notes where
  # the list stands before and after.
  read -r tx ty tlen <<< "$(settled_thumb thumb-before $((list_x + list_w - 4)) "$cy")"
  echo go > "$work/continue"
  for _ in $(seq 1 100); do [[ "$(result)" == "drag "* ]] && break; sleep 0.1; done
  if [[ -n ${tlen:-} ]]; then
    grab=$((ty + tlen / 2))
    below=$((list_y + list_h - ty - tlen - 4)) above=$((ty - list_y - 4))
    room=$((below > above ? below : above))
    dy=$((list_h / 2 < room ? list_h / 2 : room))
    (( below > above )) || dy=$((-dy))
    xdotool mousemove --sync "$tx" "$grab" mousedown 1
    for step in $(seq 1 10); do xdotool mousemove "$tx" $((grab + step * dy / 10)); sleep 0.05; done
    # Held still a moment, as a hand would: the last move is handled before the release.
    sleep 0.3
    xdotool mouseup 1
    printf "before=%s\nafter=%s\ndy=%s\n" "$tx $ty $tlen" "$(settled_thumb thumb-after "$tx" $((grab + dy)))" "$dy" > "$work/thumb.txt"
  else
    printf "before=\nafter=\ndy=0\n" > "$work/thumb.txt"
  fi
  touch "$work/input-done"
  wait $shots_pid
  echo go > "$work/continue"
  while kill -0 $app_pid 2>/dev/null; do sleep 0.2; done
' _ "$app" "$drag_source" "$work" "$tests" "${SHOT_CORES:-}"

python3 - "$work" <<'PY'
import glob, json, os, subprocess, sys
work = sys.argv[1]
seen = json.load(open(f"{work}/result.json"))
if "error" in seen:
    sys.exit(f"the page failed: {seen['error']}")
env = dict(line.strip().split("=", 1) for line in open(f"{work}/list.env").read().split() if "=" in line)
lx, ly = int(env["list_x"]) - int(env["win_x"]), int(env["list_y"]) - int(env["win_y"])
lw, lh = int(env["list_w"]), int(env["list_h"])
shots = sorted(glob.glob(f"{work}/shots/*.png"))
blank_shots = 0
for shot in shots:
    raw = subprocess.run(["convert", shot, "-crop", f"{lw}x{lh}+{lx}+{ly}", "+repage", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    lines = [raw[y * lw * 3:(y + 1) * lw * 3] for y in range(lh)]
    # The list's background: the colour of most pixels.
    counts = {}
    for line in lines[:: max(1, lh // 40)]:
        for x in range(0, lw * 3, 3 * 7):
            counts[line[x:x + 3]] = counts.get(line[x:x + 3], 0) + 1
    background = max(counts, key=counts.get)
    blank_line = background * lw
    def empty(line):
        return line == blank_line
    runs, run = [], 0
    for y, line in enumerate(lines):
        if empty(line):
            run += 1
        else:
            if run >= 40: runs.append((y - run, run))
            run = 0
    if run >= 40: runs.append((lh - run, run))
    if runs:
        blank_shots += 1
        print(f"blank: {os.path.basename(shot)} " + ", ".join(f"{h} px from y {y}" for y, h in runs))
print(f"screenshots: {len(shots)}, with 40 px or more of the list blank: {blank_shots}; "
      f"the summary when the scrolling began: {seen['summary_before']}; when it ended: {seen['summary_after']}")

# The drag did what it says only if the thumb followed the pointer (it was
# grabbed, not the track beside it) and the list stands where the thumb
# shows it: the thumb's share of its free track is the list's share of its
# scrolling range.
thumb = dict(line.rstrip("\n").split("=", 1) for line in open(f"{work}/thumb.txt"))
if not thumb["before"]:
    sys.exit("the scroll bar's thumb was not found at the list's right edge")
if not thumb["after"]:
    sys.exit("the scroll bar's thumb was not found after the drag")
# By their middles: the thumb may look a few pixels shorter or longer at an
# end of its track.
_, top_before, length_before = map(int, thumb["before"].split())
_, top_after, length = map(int, thumb["after"].split())
dy, drag = int(thumb["dy"]), seen["drag"]
moved = (2 * top_after + length - 2 * top_before - length_before) // 2
# Shares of the range: where the list stands, and where the thumb stands on
# the track that it can travel (the list's height less its own length).
shown = drag["to"] / max(1, drag["max"])
thumb_at = (top_after - int(env["list_y"])) / max(1, lh - length)
print(f"scroll-bar drag: pointer {dy} px, thumb {moved} px; list from {drag['from']} to {drag['to']} px of {drag['max']}")
if abs(moved - dy) > max(3, abs(dy) // 8):
    sys.exit(f"the drag did not carry the thumb: it moved {moved} px for the pointer's {dy}")
if (drag["to"] - drag["from"]) * dy <= 0 or abs(shown - thumb_at) > 0.05:
    sys.exit(f"the list did not follow the thumb: it stands at {shown:.1%} of its range, the thumb at {thumb_at:.1%} of its track")
PY
