#!/usr/bin/env bash
# A user's whole flow with COUNT workbooks in the real window (the test
# build, under Xvfb): a folder of COUNT small workbooks is dragged onto the
# window, the destination is chosen with the chooser, Shrink is pressed and
# Stop STOP_AFTER_MS later (default 1500), by a real X click (xdotool) on the
# button; then another destination is chosen and everything is run. The
# page side is run_flow.js. With PAGE_STOP=1 the page presses Stop itself
# as soon as the run's first workbook is done: the outcome then does not
# hang on how late a loaded machine hands the window a click, nor on how
# fast an idle one finishes the run (`make test` runs it so, beside other
# tests).
#
# Checks the outcome, not the timing: every row of the stopped run has its
# result and some read "stopped"; every row of the full run is written or
# already smallest. Writes what the page reported (figures included) to
# WORK/result.json (with READ_ROWS=0 the rows are not read nor checked,
# for benchmarks). The stopped run is timed from the X click on Stop, the
# full run's "done" from the moment its last copy was on disk (the
# destination's change time: each copy's name appears there when the copy is
# complete). With SHOTS set to a folder, screenshots of the queued, stopped,
# running (RUNNING_SHOT_MS into the full run, default 2000) and done window
# are saved there as flow-*.png. WORKBOOK names the workbook copied COUNT
# times (default: a small fixture).
#   run_flow.sh APP DRAG_SOURCE FIXTURES COUNT WORK
set -euo pipefail
app=$1 drag_source=$2 fixtures=$3 count=$4 work=$5
here=$(cd "$(dirname "$0")" && pwd)
shots=${SHOTS:-}

rm -rf "$work" && mkdir -p "$work/books" "$work/stop-out" "$work/out"
python3 - "${WORKBOOK:-$fixtures/empty_strings.xlsx}" "$work/books" "$count" <<'PY'
import shutil, sys
fixture, books, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
for i in range(count):
    shutil.copyfile(fixture, f"{books}/book-{i:05}.xlsx")
PY

printf 'const FLOW = {count: %d, stopOut: "%s", out: "%s", realStop: %s, shots: %s, runningShotMs: %d, readRows: %s};\n' \
  "$count" "$work/stop-out" "$work/out" "$([[ ${PAGE_STOP:-0} == 1 ]] && echo false || echo true)" \
  "$([[ -n $shots ]] && echo true || echo false)" \
  "${RUNNING_SHOT_MS:-2000}" "$([[ ${READ_ROWS:-1} == 1 ]] && echo true || echo false)" > "$work/script.js"
cat "$here/run_flow.js" >> "$work/script.js"
mkfifo "$work/continue"
[[ -n $shots ]] && mkdir -p "$shots"

export KORVANE_TEST_SCRIPT="$work/script.js" KORVANE_TEST_RESULT="$work/result.json" KORVANE_TEST_CONTINUE="$work/continue"
export KORVANE_TEST_PICK="$work/stop-out
$work/out"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_BACKEND=x11
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  app=$1 drag_source=$2 work=$3 here=$4 shots=$5 stop_after=$6
  result() { cat "$work/result.json" 2>/dev/null || true; }
  "$app" & app_pid=$!
  trap "kill \$app_pid 2>/dev/null; wait" EXIT
  for _ in $(seq 1 600); do [[ "$(result)" == ready ]] && break; sleep 0.1; done
  [[ "$(result)" == ready ]] || { echo "the page never got ready"; exit 1; }
  # Found once, while it is the only window: the choosers come and go later.
  window=$(xdotool search --sync --onlyvisible --name "^Korvane$" | head -n 1)
  "$here/drag_files.sh" "$drag_source" "$work/drag.log" "$work/books"
  # Until the window closes: a screenshot whenever the page asks for one,
  # and the click on Stop where the page says the button is (the web view
  # fills the window below its title bar).
  while kill -0 $app_pid 2>/dev/null; do
    text=$(result)
    if [[ $text == "stop "* ]]; then
      : > "$work/result.json"
      read -r x y inner_w inner_h <<< "$(python3 -c "import json, sys; r = json.loads(sys.argv[1]); print(r[\"x\"], r[\"y\"], r[\"innerWidth\"], r[\"innerHeight\"])" "${text#stop }")"
      eval "$(xdotool getwindowgeometry --shell "$window")"
      xdotool mousemove --sync $((X + (WIDTH - inner_w) / 2 + x)) $((Y + HEIGHT - inner_h + y))
      # The pointer waits on the button, so that the click alone is timed,
      # and lands while even a fast run is going on a loaded machine.
      sleep "$stop_after"
      date +%s%N > "$work/stop-clicked"
      xdotool click 1
    elif [[ $text == "shot "* ]]; then
      : > "$work/result.json"
      import -window root "$shots/flow-${text#shot }.png"
      echo go > "$work/continue"
    fi
    sleep 0.1
  done
' _ "$app" "$drag_source" "$work" "$here" "$shots" "$(python3 -c "print(${STOP_AFTER_MS:-1500} / 1000)")"

python3 - "$work" "$count" <<'PY'
import json, os, sys
work, count = sys.argv[1], int(sys.argv[2])
text = open(f"{work}/result.json", encoding="utf-8").read()
try:
    seen = json.loads(text)
except ValueError:
    print(f"FAIL  the page reported no outcome: {text[:400]!r}")
    sys.exit(1)
if "error" in seen:
    print(f"FAIL  {seen['error']}")
    sys.exit(1)
# The page's wall-clock times against the X click on Stop (or the page's
# own press of it) and the last copy on disk.
figures = seen["figures"]
clicked = (int(open(f"{work}/stop-clicked").read()) / 1e6 if os.path.exists(f"{work}/stop-clicked")
           else figures["stop_click_arrived_at"])
last_copy = os.stat(f"{work}/out").st_mtime_ns / 1e6
figures.update({
    "stop_click_arrived_after_ms": figures.pop("stop_click_arrived_at") - clicked,
    "stopped_shown_after_stop_ms": figures.pop("stopped_shown_at") - clicked,
    "stop_last_final_event_after_stop_ms": figures.pop("stop_last_final_event_at") - clicked,
    "done_shown_after_last_copy_ms": figures.pop("done_shown_at") - last_copy,
    "copies": sum(1 for entry in os.scandir(f"{work}/out") if not entry.name.startswith(".")),
})
with open(f"{work}/result.json", "w", encoding="utf-8") as out:
    json.dump(seen, out)
stopped, full = seen["stopped"]["results"], seen["full"]["results"]
if os.environ.get("READ_ROWS", "1") != "1":
    print(json.dumps(seen["figures"]))
    sys.exit(0)
checks = {
    f"the stopped run shows all {count} rows": seen["stopped"]["rows"] == count,
    "every row of the stopped run has its result": set(stopped) <= {"shrunk", "already smallest", "stopped"},
    "the stopped run shows stopped rows": stopped.get("stopped", 0) > 0,
    f"the full run shows all {count} rows": seen["full"]["rows"] == count,
    "every row of the full run is written or already smallest": set(full) <= {"shrunk", "already smallest"},
}
for what, ok in checks.items():
    print(("ok    " if ok else "FAIL  ") + what + ("" if ok else f": {seen['stopped']} / {seen['full']}"))
print(json.dumps(seen["figures"]))
sys.exit(0 if all(checks.values()) else 1)
PY
