#!/usr/bin/env bash
# How the real window keeps up with its own run, with a long queue: the test
# build of the application (korvane_desktop_testable) under Xvfb goes through
# a user's flow (apps/desktop/tests/run_flow.sh): a folder of COUNT small
# workbooks is dragged onto the window, the destination is chosen with the
# chooser, Shrink is pressed and Stop 1.5 s later; then another destination
# is chosen and everything is run. Each of RUNS runs prints:
#   - how long after the Stop click the stopped run's result shows (target 1 s);
#   - how long after the page got the last workbook's final event "done"
#     (the run's summary) shows (target 1 s);
#   - the worst lateness of a 100 ms page timer during the full run (target 250 ms);
#   - the full run from the Shrink click to "done" shown, and the run's own
#     time as its summary gives it.
# The workers are the run's default pool (one per core). Not part of `make test`.
#   tools/bench/window_responsiveness.sh APP DRAG_SOURCE [COUNT] [RUNS] [WORK]
set -euo pipefail
app=$(realpath "$1")
drag_source=$(realpath "$2")
count=${3:-10000}
runs=${4:-5}
work=${5:-/tmp/korvane-window-bench}
here=$(cd "$(dirname "$0")" && pwd)
flow="$here/../../apps/desktop/tests/run_flow.sh"

echo "workbooks: $count, cores: $(nproc), load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-4s %14s %14s %14s %14s %12s %s\n' run "stopped shown" "done shown" "timer late" "full run" "engine" "load"
for run in $(seq 1 "$runs"); do
  if ! "$flow" "$app" "$drag_source" "$here/../../core/testing/fixtures" "$count" "$work" > "$work.log" 2>&1; then
    echo "run $run failed:" && grep -v -i warning "$work.log" | tail -n 5
    exit 1
  fi
  python3 - "$work/result.json" "$run" <<'PY'
import json, sys
f = json.load(open(sys.argv[1]))["figures"]
load = open("/proc/loadavg").read().split()[0]
print(f"{sys.argv[2]:<4} {f['stopped_shown_after_stop_ms'] / 1000:13.2f}s {f['done_shown_after_last_final_event_ms'] / 1000:13.2f}s "
      f"{f['timer']['max_late_ms'] / 1000:13.2f}s {f['full_run_shown_ms'] / 1000:13.1f}s {f['engine_seconds']:11.1f}s {load}")
PY
done
