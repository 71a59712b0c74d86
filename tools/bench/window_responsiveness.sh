#!/usr/bin/env bash
# How the real window holds up under a large run: the test build of the
# application (korvane_desktop_testable) runs under Xvfb, and a script in
# its page shrinks COUNT small workbooks twice on the default worker pool:
#   1. a run that is stopped after STOP_AFTER_MS: how long `stop` takes to
#      reply, and how long the run's reply takes after that;
#   2. a full run: how late a 100 ms page timer gets at worst, how many
#      events reach the page, and how long after the last workbook the
#      run's reply comes (measured from the last final "file-step" the page
#      got, and from the run's own elapsed_seconds).
# Not part of `make test`.
#   tools/bench/window_responsiveness.sh APP [COUNT] [WORK]
set -euo pipefail
app=$(realpath "$1")
count=${2:-10000}
work=${3:-/tmp/korvane-window-bench}
stop_after_ms=${STOP_AFTER_MS:-1500}
here=$(cd "$(dirname "$0")" && pwd)
fixture="$here/../../core/testing/fixtures/empty_strings.xlsx"

rm -rf "$work" && mkdir -p "$work/books"
python3 - "$fixture" "$work/books" "$count" <<'PY'
import shutil, sys
fixture, books, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
for i in range(count):
    shutil.copyfile(fixture, f"{books}/book-{i}.xlsx")
PY

cat > "$work/script.js" <<JS
const BENCH = { books: "$work/books", out: "$work/out", stopOut: "$work/stop-out", stopAfterMs: $stop_after_ms };
JS
cat >> "$work/script.js" <<'JS'
(async () => {
  const api = window.korvane;
  const post = (message) => window.webkit.messageHandlers.korvaneTest.postMessage(JSON.stringify(message));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const run = (output) => api.invoke('run_batch', { paths: [BENCH.books], output, transforms: ['lossless'], minSavingPercent: 0 });

  // A 100 ms timer that notes how late each firing is.
  const timer = { late: [], on: false };
  const tick = (due) => setTimeout(() => {
    timer.late.push(Math.max(0, performance.now() - due));
    if (timer.on) tick(performance.now() + 100);
  }, 100);
  const measureTimer = () => { timer.late = []; timer.on = true; tick(performance.now() + 100); };
  const timerFigures = () => {
    timer.on = false;
    const sorted = [...timer.late].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? 0;
    return { firings: sorted.length, median_late_ms: at(0.5), p99_late_ms: at(0.99), max_late_ms: sorted[sorted.length - 1] ?? 0 };
  };

  const counts = { steps: 0, finals: 0, progress: 0, lastFinalAt: 0 };
  api.listen('file-step', (payload) => {
    counts.steps++;
    if (payload.outcome !== null) { counts.finals++; counts.lastFinalAt = performance.now(); }
  });
  api.listen('batch-progress', () => counts.progress++);
  const resetCounts = () => Object.assign(counts, { steps: 0, finals: 0, progress: 0, lastFinalAt: 0 });

  const figures = {};
  try {
    // 1. Stopped run.
    resetCounts();
    measureTimer();
    const stopping = run(BENCH.stopOut);
    await sleep(BENCH.stopAfterMs);
    const stopSent = performance.now();
    await api.invoke('stop');
    const stopReplied = performance.now();
    const stopped = await stopping;
    const runReplied = performance.now();
    figures.stop = { stop_reply_ms: stopReplied - stopSent, run_reply_after_stop_ms: runReplied - stopReplied,
                     finished_before_stop: stopped.files.length - stopped.files.filter((f) => f.why === 'stopped').length,
                     timer: timerFigures() };
    await sleep(1000);

    // 2. Full run.
    resetCounts();
    measureTimer();
    const started = performance.now();
    const report = await run(BENCH.out);
    const replied = performance.now();
    figures.full = { workbooks: report.files.length, failed: report.failed, elapsed_seconds: report.elapsed_seconds,
                     reply_after_last_final_event_ms: replied - counts.lastFinalAt,
                     reply_after_run_end_ms: replied - (started + report.elapsed_seconds * 1000),
                     file_step_events: counts.steps, final_events: counts.finals, batch_progress_events: counts.progress,
                     timer: timerFigures() };
  } catch (error) {
    figures.error = String(error && error.stack || error);
  }
  post({ kind: 'result', text: JSON.stringify(figures) });
  post({ kind: 'close' });
})();
JS

export KORVANE_TEST_SCRIPT="$work/script.js" KORVANE_TEST_RESULT="$work/result.json"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  "$1" & app=$!
  for _ in $(seq 1 3000); do [[ -s "$2/result.json" ]] && break; sleep 0.1; done
  for _ in $(seq 1 100); do kill -0 $app 2>/dev/null || break; sleep 0.1; done
  kill $app 2>/dev/null || true
  wait $app || true
' _ "$app" "$work"

python3 - "$work/result.json" "$count" <<'PY'
import json, sys
figures = json.load(open(sys.argv[1]))
print(f"workbooks: {sys.argv[2]}")
print(json.dumps(figures, indent=2))
PY
