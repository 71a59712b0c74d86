#!/usr/bin/env bash
# A real drag and drop onto the application window under Xvfb: a window of
# the test's own (drag_source.cpp) offers two workbooks as a file list, and
# xdotool drags it onto the application with the button held, as a person
# would. The page must get the drop, queue both workbooks and show them.
#   drop_test.sh APP DRAG_SOURCE FIXTURES WORK
set -euo pipefail
app=$1 drag_source=$2 fixtures=$3 work=$4
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$work" && mkdir -p "$work/drop"
cp "$fixtures/calc_chain.xlsx" "$work/drop/Book A.xlsx"
cp "$fixtures/openpyxl.xlsx" "$work/drop/été.xlsx"

# The page side: says when it is ready for the drop, then waits for the
# dropped workbooks to be listed and reports what it saw.
cat > "$work/script.js" <<'JS'
(async () => {
  const post = (message) => window.webkit.messageHandlers.korvaneTest.postMessage(JSON.stringify(message));
  const report = (text) => post({ kind: 'result', text });
  const names = () => [...document.querySelectorAll('#rows .c-name')].map((cell) => cell.textContent);
  let dropped = null;
  window.korvane.listen('drag-drop', (payload) => { dropped = payload; });
  report('ready');
  const end = Date.now() + 60000;
  while (names().length < 2 && Date.now() < end) await new Promise((resolve) => setTimeout(resolve, 50));
  report(JSON.stringify({ dropped, shown: names().sort() }));
})();
JS

export KORVANE_TEST_SCRIPT="$work/script.js" KORVANE_TEST_RESULT="$work/result.json"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory GDK_BACKEND=x11
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  app=$1 drag_source=$2 work=$3 here=$4
  "$app" & app_pid=$!
  trap "kill \$app_pid 2>/dev/null; wait" EXIT
  for _ in $(seq 1 600); do [[ "$(cat "$work/result.json" 2>/dev/null)" == ready ]] && break; sleep 0.1; done
  [[ "$(cat "$work/result.json" 2>/dev/null)" == ready ]] || { echo "the page never got ready"; exit 1; }
  "$here/drag_files.sh" "$drag_source" "$work/drag.log" "$work/drop/Book A.xlsx" "$work/drop/été.xlsx"
  for _ in $(seq 1 600); do [[ "$(cat "$work/result.json")" != ready ]] && break; sleep 0.1; done
' _ "$app" "$drag_source" "$work" "$here"

python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
text = open(os.path.join(work, "result.json"), encoding="utf-8").read()
if text == "ready":
    print("FAIL  the page was ready, but the drop never listed the workbooks")
    sys.exit(1)
seen = json.loads(text)
expected = [os.path.join(work, "drop", name) for name in ("Book A.xlsx", "été.xlsx")]
checks = {
    "the drop reached the page with both paths, in order": (seen["dropped"] or {}).get("paths") == expected,
    "both workbooks are queued and shown": seen["shown"] == ["Book A.xlsx", "été.xlsx"],
}
for what, ok in checks.items():
    print(("ok    " if ok else "FAIL  ") + what + ("" if ok else ": " + text[:400]))
sys.exit(0 if all(checks.values()) else 1)
PY
