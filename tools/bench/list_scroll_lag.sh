#!/usr/bin/env bash
# Whether the page answers a flick of the mouse wheel over the long list at
# once, idle and while a run goes on. The test build of the application
# (korvane_desktop_testable) under Xvfb gets two folders of COUNT workbooks
# in all dragged onto it (hard links of 12 varied workbooks, see
# list_bench.sh) and the destination chosen; then real X input (xdotool)
# gives the list bursts of 60 wheel clicks 15 ms apart, each from a set
# place in the list:
#   idle    before Shrink, from the top
#   0.8s    0.8 s after the Shrink click, from the top
#   6s      6 s into the run, from the top
#   far     9 s into the run, from row 5,000 (no results there yet)
#   top     12 s into the run, from the top (rows with results)
# after which the run is stopped. Through each burst and 1.5 s after it the
# page runs a 100 ms timer and an animation frame loop; each burst gives
# the worst lateness of the timer (target: 250 ms), the frames painted and
# the longest gap between two frames. The whole flow runs under `taskset`
# on N cores, for each N of CORES (default "2 4"; see list_bench.sh for
# which), with load beside it when BUSY says (see run_sessions there).
# Prints each of RUNS runs and, per burst, the median of the runs. Not part
# of `make test`.
#   tools/bench/list_scroll_lag.sh APP DRAG_SOURCE [COUNT] [RUNS] [WORK]
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/list_bench.sh"

# --- In the display (see in_display): one session of the application.

# "wheel {name, rect}": the burst over the middle of the list, its times
# noted in WORK/bursts.txt.
on_wheel() {
  local name start end
  name=$("$bench_python" -c 'import json, sys; print(json.loads(sys.argv[1])["name"])' "$1")
  find_list "$1"
  # Not --sync: it waits for a move, and the pointer may be there already.
  xdotool mousemove $((list_x + list_w / 2)) $((list_y + list_h / 2))
  sleep 0.2
  start=$(stamp)
  xdotool click --repeat 60 --delay 15 5
  end=$(stamp)
  sleep 1.5
  echo "$name $start $end" >> "$work/bursts.txt"
  echo go > "$work/continue"
}

session() {
  local app=$1
  drag_source=$2 work=$3
  start_app "$app" "$drag_source" "$work/books/a" "$work/books/b" || return 1
  serve_page
}

[[ ${BENCH_DISPLAY_SIDE:-} == 1 ]] && return 0

# --- The benchmark.
set -euo pipefail
read_bench_args /tmp/korvane-scroll-lag "$@"

make_books "$work" "$count"
# After the idle burst, the others: name, ms after the Shrink click, first row.
bursts='[{"name": "0.8s", "afterMs": 800, "atRow": 0}, {"name": "6s", "afterMs": 6000, "atRow": 0},
  {"name": "far", "afterMs": 9000, "atRow": 5000}, {"name": "top", "afterMs": 12000, "atRow": 0}]'
prepare_page "$work" "$(printf '{"count": %d, "out": "%s", "bursts": %s}' "$count" "$work/out" "$bursts")" \
  "$here/list_scroll_lag.js"

# One run of the flow on CPUS; its figures are appended to FIGURES.
one_run() {
  local cpus=$1 figures=$2
  fresh_session "$work"
  rm -f "$work/bursts.txt"
  in_display "$cpus" "$work" "$here/list_scroll_lag.sh" session "$app" "$drag_source" "$work" > "$work/run.log" 2>&1 \
    || { grep -v -i warning "$work/run.log" | tail -n 5; return 1; }
  python3 - "$work" "$figures" <<'PY'
import json, sys
work, figures = sys.argv[1], sys.argv[2]
seen = json.load(open(f"{work}/result.json"))
if "error" in seen:
    sys.exit(f"the page failed: {seen['error']}")
times = {name: (int(start), int(end)) for name, start, end in (line.split() for line in open(f"{work}/bursts.txt"))}
load = open("/proc/loadavg").read().split()[0]
with open(figures, "a") as out:
    for burst in seen["bursts"]:
        start, end = times[burst["name"]]
        until = end + 1500
        late = [fired - due for due, fired in burst["firings"] if fired >= start and due <= until]
        frames = [time for time, _ in burst["frames"]]
        gaps = [b - a for a, b in zip(frames, frames[1:]) if b >= start and a <= until]
        row = {"name": burst["name"], "late": max(late, default=0), "frames": sum(start <= t <= until for t in frames),
               "gap": max(gaps, default=until - start), "rows": f"{burst['from']}->{burst['to']}",
               "summary": burst["summary"], "load": load}
        out.write(json.dumps(row) + "\n")
        print(f"  {row['name']:<5} {row['late']:8.0f} ms {row['frames']:7d} {row['gap']:9.0f} ms  rows {row['rows']:<12} {row['summary']}")
PY
}

summarize() {
  python3 - "$1" <<'PY'
import json, statistics, sys
rows = [json.loads(line) for line in open(sys.argv[1])]
print("median of the runs:")
print(f"  {'burst':<5} {'late':>11} {'frames':>7} {'gap':>12}")
for name in dict.fromkeys(row["name"] for row in rows):
    mine = [row for row in rows if row["name"] == name]
    med = lambda key: statistics.median(row[key] for row in mine)
    print(f"  {name:<5} {med('late'):8.0f} ms {med('frames'):7.0f} {med('gap'):9.0f} ms")
PY
}

echo "each run: burst, worst timer lateness, frames, longest frame gap, rows scrolled, summary at its start"
run_sessions
