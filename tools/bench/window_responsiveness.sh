#!/usr/bin/env bash
# How the real window keeps up with its own run, with a long queue, on
# machines of several sizes: the test build of the application
# (korvane_desktop_testable) under Xvfb goes through a user's flow
# (apps/desktop/tests/run_flow.sh): a folder of COUNT small workbooks is
# dragged onto the window, the destination is chosen with the chooser,
# Shrink is pressed and Stop 1.5 s later, by a real X click (xdotool) on the
# button; then another destination is chosen and everything is run (the rows
# are not read afterwards). The whole flow runs under `taskset` on N cores, for
# each N of CORES (default "2 4 8"): the last N cores of the machine, or the
# first N of CPU_LIST (e.g. "7 6 5 4 3 2 1 0") when set. Each of RUNS runs
# prints:
#   - how long after the X click on Stop the page gets the click, and the
#     stopped run's result shows (target 1 s); and when the page got the
#     stopped run's last final event;
#   - how long after the last copy of the full run is on disk (the
#     destination's change time) "done" (the run's summary) shows (target 1 s);
#   - the worst lateness of a 100 ms page timer during the full run (target 250 ms);
#   - when the running summary first counts a written workbook, after the
#     Shrink click and after the page got the first written workbook's final
#     event (target 1 s);
#   - the full run from the Shrink click to "done" shown, and the run's own
#     time as its summary gives it.
# The workers are the run's default pool (one per core it may use). Not part
# of `make test`.
#   tools/bench/window_responsiveness.sh APP DRAG_SOURCE [COUNT] [RUNS] [WORK]
set -euo pipefail
app=$(realpath "$1")
drag_source=$(realpath "$2")
count=${3:-10000}
runs=${4:-5}
work=${5:-/tmp/korvane-window-bench}
here=$(cd "$(dirname "$0")" && pwd)
flow="$here/../../apps/desktop/tests/run_flow.sh"
all=$(nproc --all)
read -r -a order <<< "${CPU_LIST:-$(seq $((all - 1)) -1 0 | tr '\n' ' ')}"

echo "workbooks: $count, cores on this machine: $all, load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for cores in ${CORES:-2 4 8}; do
  (( cores <= ${#order[@]} )) || { echo "only ${#order[@]} cores to choose from"; exit 1; }
  cpus=$(IFS=,; echo "${order[*]:0:cores}")
  echo
  echo "$cores cores (cpus $cpus)"
  printf '%-4s %13s %14s %14s %14s %14s %16s %11s %10s %s\n' run "stop arrives" "stopped shown" "(last event)" "done shown" \
    "timer late" "first counted" "full run" "engine" "load"
  for run in $(seq 1 "$runs"); do
    if ! READ_ROWS=0 taskset -c "$cpus" "$flow" "$app" "$drag_source" "$here/../../core/testing/fixtures" "$count" "$work" > "$work.log" 2>&1; then
      echo "run $run failed:" && grep -v -i warning "$work.log" | tail -n 5
      exit 1
    fi
    python3 - "$work/result.json" "$run" <<'PY'
import json, sys
f = json.load(open(sys.argv[1]))["figures"]
load = open("/proc/loadavg").read().split()[0]
print(f"{sys.argv[2]:<4} {f['stop_click_arrived_after_ms'] / 1000:12.2f}s {f['stopped_shown_after_stop_ms'] / 1000:13.2f}s {f['stop_last_final_event_after_stop_ms'] / 1000:13.2f}s "
      f"{f['done_shown_after_last_copy_ms'] / 1000:13.2f}s {f['timer']['max_late_ms'] / 1000:13.2f}s "
      f"{f['first_written_counted_ms'] / 1000:6.2f}s ({f['first_written_counted_after_its_event_ms'] / 1000:5.2f}s) "
      f"{f['full_run_shown_ms'] / 1000:10.1f}s {f['engine_seconds']:9.1f}s {load}")
PY
  done
done
