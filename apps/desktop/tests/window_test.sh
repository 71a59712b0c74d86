#!/usr/bin/env bash
# Drives the real application window (the test build) under Xvfb: the page
# script window_test.js checks commands, events, the policy and the
# choosers; this script checks its results, takes a screenshot that must not
# be blank, then has the page close the window during a run and checks that
# the process ends soon and leaves no temporary file behind.
#   window_test.sh APP FIXTURES WORK
set -euo pipefail
app=$1 fixtures=$2 work=$3
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work" && mkdir -p "$work/two" "$work/many" "$work/pick/sub"
cp "$fixtures/calc_chain.xlsx" "$work/pick/Book A.xlsx"
cp "$fixtures/openpyxl.xlsx" "$work/pick/été.xlsm"
echo "not a workbook" > "$work/pick/notes.txt"
cp "$fixtures/calc_chain.xlsx" "$fixtures/libreoffice.xlsx" "$work/two/"
for i in $(seq 1 20); do
  for f in "$fixtures"/*.xlsx; do cp "$f" "$work/many/$i-$(basename "$f")"; done
done

cat > "$work/script.js" <<JS
const TEST = {two: "$work/two", many: "$work/many", out: "$work/out", stopOut: "$work/stop-out",
              closeOut: "$work/close-out", pick: "$work/pick", file: "$work/two/calc_chain.xlsx"};
JS
cat "$here/window_test.js" >> "$work/script.js"
mkfifo "$work/continue"

export KORVANE_TEST_SCRIPT="$work/script.js" KORVANE_TEST_RESULT="$work/result.json" KORVANE_TEST_PICK="$work/pick/*"
export KORVANE_TEST_CONTINUE="$work/continue"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1" & app=$!
  for _ in $(seq 1 1200); do [[ -s "$2/result.json" ]] && break; sleep 0.1; done
  sleep 0.5
  import -window root "$2/screenshot.png"
  timeout 5 sh -c "echo go > \"\$1\"" _ "$2/continue"
  for _ in $(seq 1 150); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
  if kill -0 $app 2>/dev/null; then echo "the window closed but the process did not end"; kill -9 $app; exit 1; fi
  wait $app
' _ "$app" "$work"

python3 - "$work" <<'PY'
import json, os, subprocess, sys
work = sys.argv[1]
results = json.load(open(os.path.join(work, "result.json")))
bad = {k: v for k, v in results.items() if v is not True}
for k, v in results.items():
    print(("ok    " if v is True else "FAIL  ") + k + ("" if v is True else ": " + str(v)[:400]))
colours = int(subprocess.check_output(["identify", "-format", "%k", os.path.join(work, "screenshot.png")]))
print(f"screenshot colours: {colours}")
close_out = os.path.join(work, "close-out")
names = os.listdir(close_out) if os.path.isdir(close_out) else []
left = [n for n in names if n.startswith(".tmp")]
queued = len(os.listdir(os.path.join(work, "many")))
print(f"closing during a run: {len(names) - len(left)} of {queued} published, temporary files left: {left}")
stored = os.path.isdir(os.path.join(work, "data", "korvane", "storage"))
print(f"page data kept under the program name korvane: {stored}")
sys.exit(1 if bad or not stored or colours < 16 or left or len(names) >= queued or len(results) < 17 else 0)
PY
