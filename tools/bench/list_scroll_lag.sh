#!/usr/bin/env bash
# Whether the page answers a flick of the mouse wheel over the long list at
# once, idle and while a run goes on. The test build of the application
# (korvane_desktop_testable) under Xvfb gets two folders of COUNT small
# workbooks in all dragged onto it (hard links of 12 varied workbooks, 6 KB
# to about 500 KB: fixtures and make_big_workbook.py's) and the destination
# chosen; then real X input (xdotool) gives the list bursts of 60 wheel
# clicks 15 ms apart, each from a set place in the list:
#   idle    before Shrink, from the top
#   0.8s    0.8 s after the Shrink click, from the top
#   6s      6 s into the run, from the top
#   far     9 s into the run, from row 5,000 (no results there yet)
#   top     12 s into the run, from the top (rows with results)
# after which the run is stopped. Through each burst and 1.5 s after it the
# page runs a 100 ms timer and an animation frame loop; each burst gives
# the worst lateness of the timer (target: 250 ms), the frames painted and
# the longest gap between two frames. The whole flow runs under `taskset`
# on N cores, for each N of CORES (default "2 4"): the last N cores of the
# machine, or the first N of CPU_LIST (e.g. "7 6 5 4 3 2 1 0") when set.
# Prints each of RUNS runs and, per burst, the median of the runs. Not part
# of `make test`.
#   tools/bench/list_scroll_lag.sh APP DRAG_SOURCE [COUNT] [RUNS] [WORK]
set -euo pipefail
app=$(realpath "$1")
drag_source=$(realpath "$2")
count=${3:-10000}
runs=${4:-3}
work=${5:-/tmp/korvane-scroll-lag}
here=$(cd "$(dirname "$0")" && pwd)
tests="$here/../../apps/desktop/tests"
fixtures="$here/../../core/testing/fixtures"
all=$(nproc --all)
read -r -a order <<< "${CPU_LIST:-$(seq $((all - 1)) -1 0 | tr '\n' ' ')}"

# The workbooks, made once: every twelfth one of each folder is the same file.
rm -rf "$work" && mkdir -p "$work/kinds" "$work/books/a" "$work/books/b"
for name in styled_past_data libreoffice_indented cf_copies libreoffice_pivot external_links pivot_cache \
  libreoffice data_model calc_chain; do
  cp "$fixtures/$name.xlsx" "$work/kinds/"
done
for mb in 1 2 3; do python3 "$here/make_big_workbook.py" "$work/kinds/big-$mb.xlsx" "$mb" empty-strings; done
python3 - "$work/kinds" "$work/books" "$count" <<'PY'
import os, sys
kinds, books, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
files = sorted(os.listdir(kinds))
for i in range(count):
    folder = "ab"[i * 2 // count]
    os.link(f"{kinds}/{files[i % len(files)]}", f"{books}/{folder}/{folder}-{i:05}.xlsx")
PY

# After the idle burst, the others: name, ms after the Shrink click, first row.
bursts='[{"name": "0.8s", "afterMs": 800, "atRow": 0}, {"name": "6s", "afterMs": 6000, "atRow": 0},
  {"name": "far", "afterMs": 9000, "atRow": 5000}, {"name": "top", "afterMs": 12000, "atRow": 0}]'
printf 'const FLOW = {count: %d, out: "%s", bursts: %s};\n' "$count" "$work/out" "$bursts" > "$work/script.js"
cat "$here/list_scroll_lag.js" >> "$work/script.js"

export KORVANE_TEST_SCRIPT="$work/script.js" KORVANE_TEST_RESULT="$work/result.json" KORVANE_TEST_CONTINUE="$work/continue"
export KORVANE_TEST_PICK="$work/out"
export NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_BACKEND=x11

# One run of the flow on `cpus`; its figures are appended to FIGURES.
one_run() {
  local cpus=$1 figures=$2
  rm -rf "$work/out" "$work/data" "$work/cache" "$work/continue" "$work/result.json" "$work/bursts.txt"
  mkdir -p "$work/out"
  mkfifo "$work/continue"
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" taskset -c "$cpus" xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
    set -u
    app=$1 drag_source=$2 work=$3 tests=$4
    result() { cat "$work/result.json" 2>/dev/null || true; }
    stamp() { echo $(( $(date +%s%N) / 1000000 )); }
    "$app" & app_pid=$!
    trap "kill \$app_pid 2>/dev/null; wait" EXIT
    for _ in $(seq 1 600); do [[ "$(result)" == ready ]] && break; sleep 0.1; done
    [[ "$(result)" == ready ]] || { echo "the page never got ready"; exit 1; }
    window=$(xdotool search --sync --onlyvisible --name "^Korvane$" | head -n 1)
    "$tests/drag_files.sh" "$drag_source" "$work/drag.log" "$work/books/a" "$work/books/b"
    while kill -0 $app_pid 2>/dev/null; do
      text=$(result)
      if [[ $text == "wheel "* ]]; then
        : > "$work/result.json"
        read -r name x y inner_w inner_h <<< "$(python3 -c "
import json, sys
b = json.loads(sys.argv[1]); r = b[\"rect\"]
print(b[\"name\"], r[\"left\"] + r[\"width\"] // 2, r[\"top\"] + r[\"height\"] // 2, r[\"innerWidth\"], r[\"innerHeight\"])" "${text#wheel }")"
        # The web view fills the window below its title bar.
        eval "$(xdotool getwindowgeometry --shell "$window")"
        # Not --sync: it waits for a move, and the pointer may be there already.
        xdotool mousemove $((X + (WIDTH - inner_w) / 2 + x)) $((Y + HEIGHT - inner_h + y))
        sleep 0.2
        start=$(stamp)
        xdotool click --repeat 60 --delay 15 5
        end=$(stamp)
        sleep 1.5
        echo "$name $start $end" >> "$work/bursts.txt"
        echo go > "$work/continue"
      fi
      sleep 0.05
    done
  ' _ "$app" "$drag_source" "$work" "$tests" > "$work/run.log" 2>&1 || { grep -v -i warning "$work/run.log" | tail -n 5; return 1; }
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
        frames = burst["frames"]
        gaps = [b - a for a, b in zip(frames, frames[1:]) if b >= start and a <= until]
        row = {"name": burst["name"], "late": max(late, default=0), "frames": sum(start <= t <= until for t in frames),
               "gap": max(gaps, default=until - start), "rows": f"{burst['from']}->{burst['to']}",
               "summary": burst["summary"], "load": load}
        out.write(json.dumps(row) + "\n")
        print(f"  {row['name']:<5} {row['late']:8.0f} ms {row['frames']:7d} {row['gap']:9.0f} ms  rows {row['rows']:<12} {row['summary']}")
PY
}

echo "workbooks: $count, cores on this machine: $all, load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for cores in ${CORES:-2 4}; do
  (( cores <= ${#order[@]} )) || { echo "only ${#order[@]} cores to choose from"; exit 1; }
  cpus=$(IFS=,; echo "${order[*]:0:cores}")
  figures="$work/figures-$cores.jsonl"
  : > "$figures"
  echo
  echo "$cores cores (cpus $cpus): burst, worst timer lateness, frames, longest frame gap, rows scrolled, summary at its start"
  for run in $(seq 1 "$runs"); do
    echo "run $run (load $(cut -d' ' -f1 /proc/loadavg))"
    one_run "$cpus" "$figures" || { echo "run $run failed"; exit 1; }
  done
  python3 - "$figures" <<'PY'
import json, statistics, sys
rows = [json.loads(line) for line in open(sys.argv[1])]
print("median of the runs:")
print(f"  {'burst':<5} {'late':>11} {'frames':>7} {'gap':>12}")
for name in dict.fromkeys(row["name"] for row in rows):
    mine = [row for row in rows if row["name"] == name]
    med = lambda key: statistics.median(row[key] for row in mine)
    print(f"  {name:<5} {med('late'):8.0f} ms {med('frames'):7.0f} {med('gap'):9.0f} ms")
PY
done
