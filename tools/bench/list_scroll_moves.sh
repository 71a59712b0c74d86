#!/usr/bin/env bash
# How the long list keeps up when a person moves it every way there is, idle
# and while a run goes on. The test build (korvane_desktop_testable) under
# Xvfb gets two folders of COUNT workbooks in all dragged onto it (hard links
# of 12 varied workbooks, see list_bench.sh) and the destination chosen; then
# real X input moves the list, each move from a set row:
#   flicks    12 flicks of 60 wheel clicks 15 ms apart, down and up, 0.4 s apart
#   reversed  30 clicks down and at once 30 up, from row 3,000
#   pagedown, pageup, down, up   the key held 2 s (the X server repeats it)
#   jumps     End, Home, End, Home, 0.35 s apart
#   drag      the scroll bar's thumb dragged half the list's height
# first idle, then during a run (Shrink pressed RUN_FIRST_MS before, default
# 1000), after which the run is stopped. Screenshots of the window are taken
# about every 100 ms during the moves, on the cores not measured, from the X
# server's screen file without asking the server (none with SHOTS=0, so that
# what they still cost the frames can be told apart). Then, for
# the top, middle and end of the list, idle and after the stopped run: the
# list put there, Clear, the folders dragged on again, and each frame for a
# second after the new queue's reply checked for rows over the whole view.
#
# Each move counts from its start until the list has stood still for a
# second after it (1.5 s after it at least), and gives, against its target:
#   - the longest gap between two painted frames (target: at most 500 ms,
#     median of the runs);
#   - for a held key, from its release until the list last moved (target:
#     250 ms, median), and the key presses the page got after the release;
#   - screenshots with the whole list blank (target: 0 over the flicks of all
#     runs), and with a blank stretch of 40 px or more;
#   - the worst lateness of a 100 ms page timer (no target: a cross-check);
#   - for the drag, whether the thumb followed the pointer and the list the thumb.
# Each Clear gives the frame after the reply from which rows cover the view
# (target: the first) and the frames after it that show a gap (target: none).
#
# The whole flow runs under `taskset` on N cores, for each N of CORES
# (default "2 4"; see list_bench.sh for which), with load beside it when
# BUSY says (see run_sessions in list_bench.sh). With PERF=1
# a system-wide `perf record` of the measured cores, with wall-clock times,
# goes to WORK/perf-CORES-RUN.data beside the page's report
# (WORK/result-CORES-RUN.json): list_frame_gaps.py tells from the two what
# ran in the longest frame gaps. With PERF=sched it records instead when
# each thread slept and who woke it: list_thread_waits.py tells from that
# what each thread waited for in the longest frame gaps. Prints each of RUNS runs and the medians.
# MOVES and CLEARS (names as above, space-separated) keep only some of them.
# Not part of `make test`.
#   tools/bench/list_scroll_moves.sh APP DRAG_SOURCE [COUNT] [RUNS] [WORK]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/list_bench.sh"

# --- In the display (see in_display): one session of the application.

# Where the scroll bar's thumb is drawn ("x top length" on the screen, or
# nothing), on a screenshot of the list's right edge named NAME.
thumb_edge=14
thumb_now() {
  local x=$((list_x + list_w - thumb_edge))
  screen_shot "${thumb_edge}x${list_h}+${x}+${list_y}" "$work/$1.png"
  "$bench_python" "$bench_dir/list_bench_shots.py" thumb "$work/$1.png" "$x" "$list_y"
}

# The thumb once the web view has drawn its last move: the same on two
# screenshots in a row. The scroll bar shows in full only while the pointer
# moves over it, so the pointer is nudged a pixel at X Y before each.
settled_thumb() {
  local seen="" now try
  for try in $(seq 1 15); do
    xdotool mousemove "$2" $(($3 + try % 2))
    sleep 0.3
    now=$(thumb_now "$1")
    [[ -n $now && $now == "$seen" ]] && break
    seen=$now
  done
  echo "$now"
}

# Takes the thumb by its middle and drags it half the list's height towards
# the farther end of its track, in ten steps, holds it still a moment as a
# hand would and lets go; sets start and end, and writes where the thumb
# was before and after to WORK/thumb-PHASE.txt.
drag_thumb() {
  local phase=$1 tx ty tlen grab below above room dy step
  read -r tx ty tlen <<< "$(settled_thumb "thumb-$phase-before" $((list_x + list_w - 4)) $((list_y + list_h / 2)))"
  start=$(stamp)
  if [[ -z ${tlen:-} ]]; then
    end=$start
    printf "before=\nafter=\ndy=0\nlist_y=%s\n" "$list_y" > "$work/thumb-$phase.txt"
    return
  fi
  grab=$((ty + tlen / 2))
  below=$((list_y + list_h - ty - tlen - 4)) above=$((ty - list_y - 4))
  room=$((below > above ? below : above))
  dy=$((list_h / 2 < room ? list_h / 2 : room))
  (( below > above )) || dy=$((-dy))
  xdotool mousemove --sync "$tx" "$grab" mousedown 1
  for step in $(seq 1 10); do xdotool mousemove "$tx" $((grab + step * dy / 10)); sleep 0.05; done
  sleep 0.3
  xdotool mouseup 1
  end=$(stamp)
  printf "before=%s\nafter=%s\ndy=%s\nlist_y=%s\n" "$tx $ty $tlen" \
    "$(settled_thumb "thumb-$phase-after" "$tx" $((grab + dy)))" "$dy" "$list_y" > "$work/thumb-$phase.txt"
}

# "move {move}": makes the move and notes its times and where the list was
# on the screen in WORK/moves.txt.
on_move() {
  local move=$1 name kind phase key keys hold pause bursts burst start end
  find_list "$move"
  eval "$("$bench_python" - "$move" <<'PY'
import json, shlex, sys
m = json.loads(sys.argv[1])
print(f"name={shlex.quote(m['name'])} kind={shlex.quote(m['kind'])} phase={shlex.quote(m['phase'])}")
print(f"key={shlex.quote(m.get('key', ''))} hold={m.get('hold', 0)} pause={m.get('pause', 0)}")
print("bursts=(" + " ".join(f"{button}:{clicks}" for button, clicks in m.get("bursts", [])) + ")")
print("keys=(" + " ".join(map(shlex.quote, m.get("keys", []))) + ")")
PY
)"
  rm -f "$work/shots/pause"
  if [[ -z ${shots_pid:-} && ${SHOTS:-1} == 1 ]]; then
    shoot_until_stopped "$work/shots" & shots_pid=$!
  fi
  # Not --sync: it waits for a move, and the pointer may be there already.
  xdotool mousemove $((list_x + list_w / 2)) $((list_y + list_h / 2))
  sleep 0.2
  case $kind in
    wheel)
      start=$(stamp)
      for burst in "${bursts[@]}"; do
        xdotool click --repeat "${burst#*:}" --delay 15 "${burst%:*}"
        sleep "$pause"
      done
      end=$(stamp)
      ;;
    key)
      start=$(stamp)
      xdotool keydown "$key"
      sleep "$hold"
      # The release counts once the X server has it: on busy cores xdotool
      # takes a tenth of a second and more to start.
      xdotool keyup --delay 0 "$key"
      end=$(stamp)
      ;;
    taps)
      start=$(stamp)
      for key in "${keys[@]}"; do
        xdotool key "$key"
        sleep "$pause"
      done
      end=$(stamp)
      ;;
    drag) drag_thumb "$phase" ;;
  esac
  sleep 1.5
  echo "$phase $name $kind $start $end $((list_x - win_x)) $((list_y - win_y)) $list_w $list_h" >> "$work/moves.txt"
  echo go > "$work/continue"
}

# "requeue {...}": the folders dragged onto the window again, with the
# screenshots paused.
on_requeue() {
  touch "$work/shots/pause"
  "$bench_tests/drag_files.sh" "$drag_source" "$work/drag.log" "$work/books/a" "$work/books/b"
  echo go > "$work/continue"
}

# "shot {name, rect}": a screenshot of the window, noted in WORK/clears.txt.
on_shot() {
  local name
  name=$("$bench_python" -c 'import json, sys; print(json.loads(sys.argv[1])["name"])' "$1")
  find_list "$1"
  window_shot "$work/clears/$name.png"
  echo "$name $((list_x - win_x)) $((list_y - win_y)) $list_w $list_h" >> "$work/clears.txt"
  echo go > "$work/continue"
}

session() {
  local app=$1
  drag_source=$2 work=$3
  mkdir -p "$work/shots" "$work/clears"
  start_app "$app" "$drag_source" "$work/books/a" "$work/books/b" || return 1
  serve_page
  touch "$work/shots/stop"
  wait
}

[[ ${BENCH_DISPLAY_SIDE:-} == 1 ]] && return 0

# --- The benchmark.
set -euo pipefail
read_bench_args /tmp/korvane-scroll-moves "$@"

make_books "$work" "$count"
flicks='[[5, 60], [5, 60], [4, 60], [5, 60], [4, 60], [4, 60], [5, 60], [5, 60], [4, 60], [5, 60], [4, 60], [4, 60]]'
moves="[{\"name\": \"flicks\", \"kind\": \"wheel\", \"atRow\": 0, \"bursts\": $flicks, \"pause\": 0.4},
  {\"name\": \"reversed\", \"kind\": \"wheel\", \"atRow\": 3000, \"bursts\": [[5, 30], [4, 30]], \"pause\": 0},
  {\"name\": \"pagedown\", \"kind\": \"key\", \"atRow\": 0, \"key\": \"Next\", \"hold\": 2},
  {\"name\": \"pageup\", \"kind\": \"key\", \"atRow\": 5000, \"key\": \"Prior\", \"hold\": 2},
  {\"name\": \"down\", \"kind\": \"key\", \"atRow\": 0, \"key\": \"Down\", \"hold\": 2},
  {\"name\": \"up\", \"kind\": \"key\", \"atRow\": 5000, \"key\": \"Up\", \"hold\": 2},
  {\"name\": \"jumps\", \"kind\": \"taps\", \"atRow\": 0, \"keys\": [\"End\", \"Home\", \"End\", \"Home\"], \"pause\": 0.35},
  {\"name\": \"drag\", \"kind\": \"drag\", \"atRow\": 0}]"
# MOVES and CLEARS (names, space-separated) keep only those moves and places.
moves=$(python3 -c 'import json, sys; print(json.dumps([m for m in json.loads(sys.argv[1]) if m["name"] in sys.argv[2].split()]))' \
  "$moves" "${MOVES:-flicks reversed pagedown pageup down up jumps drag}")
clears=$(python3 -c 'import json, sys; print(json.dumps(sys.argv[1].split()))' "${CLEARS-end middle top}")
flow=$(printf '{"count": %d, "out": "%s", "runFirstMs": %d, "moves": %s, "clears": %s}' \
  "$count" "$work/out" "${RUN_FIRST_MS:-1000}" "$moves" "$clears")
prepare_page "$work" "$flow" "$here/list_scroll_moves.js"

# One session on CPUS, named NAME; its figures are appended to FIGURES.
one_run() {
  local cpus=$1 figures=$2 name=$3 perf_pid=""
  fresh_session "$work"
  rm -rf "$work/shots" "$work/clears" "$work/moves.txt" "$work/clears.txt" "$work"/thumb-*
  local what=()
  case ${PERF:-0} in
    1) what=(-k realtime -F 1000) ;;
    # Trace points take no wall clock: the monotonic one, with the wall
    # clock's lead over it, in ms, in WORK/perf-RUN.offset.
    sched) what=(-k monotonic -e sched:sched_switch -e sched:sched_wakeup)
      python3 -c 'import time; print((time.time() - time.monotonic()) * 1000)' > "$work/perf-$name.offset" ;;
  esac
  if (( ${#what[@]} )); then
    taskset -c "$(other_cpus "$cpus")" perf record -a -C "$cpus" "${what[@]}" -o "$work/perf-$name.data" > "$work/perf.log" 2>&1 & perf_pid=$!
  fi
  in_display "$cpus" "$work" "$here/list_scroll_moves.sh" session "$app" "$drag_source" \
    "$work" > "$work/run.log" 2>&1 || { grep -v -i warning "$work/run.log" | tail -n 5; return 1; }
  # `perf` may be a launcher that does not hand the signal on to its child.
  [[ -z $perf_pid ]] || { pkill -INT -P "$perf_pid"; kill -INT "$perf_pid"; wait "$perf_pid" || true; }
  cp "$work/result.json" "$work/result-$name.json"
  python3 "$here/list_scroll_moves.py" run "$work" "$figures"
}

summarize() { python3 "$here/list_scroll_moves.py" summary "$1"; }
run_sessions
