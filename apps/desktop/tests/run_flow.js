// The page side of run_flow.sh, which puts `const FLOW = {...}` before it.
// Goes through the page as a user does, by its own controls: waits for the
// dropped folder's rows, chooses the destination, presses Shrink, has Stop
// clicked (run_flow.sh waits STOP_AFTER_MS first), reads every row; then
// chooses another folder and runs everything, reading every row again. It times when each
// outcome is on screen (the first animation frame that shows it), as
// wall-clock times (ms since the epoch) that run_flow.sh sets against its
// own: the X click on Stop and the moment the last copy was on disk. It
// reports figures and rows through the test hooks.
(async () => {
  const post = (message) => window.webkit.messageHandlers.korvaneTest.postMessage(JSON.stringify(message));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const $ = (selector) => document.querySelector(selector);
  const kpi = () => $('#kpi').textContent;
  // Wall-clock time, comparable with the times run_flow.sh takes.
  const now = () => performance.timeOrigin + performance.now();

  async function until(condition, what, ms) {
    const end = performance.now() + ms;
    while (!condition()) {
      if (performance.now() > end) throw new Error(`timed out waiting for ${what}: the summary reads "${kpi()}"`);
      await sleep(20);
    }
  }

  // The time of the first frame in which `condition` holds: the frame that
  // paints it.
  async function whenShown(condition, what, ms) {
    const end = performance.now() + ms;
    for (;;) {
      await frame();
      if (condition()) return now();
      if (performance.now() > end) throw new Error(`timed out waiting for ${what}: the summary reads "${kpi()}"`);
    }
  }

  // Lets run_flow.sh take a screenshot of the whole screen, then goes on.
  async function screenshot(name) {
    if (!FLOW.shots) return;
    await frame();
    await frame();
    const next = new Promise((resolve) => window.addEventListener('korvane-test-continue', resolve, { once: true }));
    post({ kind: 'result', text: `shot ${name}` });
    await next;
  }

  // A screenshot with the list scrolled so that row `index` is near its top.
  async function screenshotAt(name, index) {
    if (!FLOW.shots) return;
    $('#rows').scrollTop = Math.max(0, index - 3) * 32;
    await screenshot(name);
    $('#rows').scrollTop = 0;
  }

  // Every row's name and result, read by scrolling the list from top to
  // bottom: the list need not hold the rows that are out of view.
  async function readRows() {
    if (!FLOW.readRows) return new Map();
    const rows = $('#rows');
    const seen = new Map();
    for (let top = 0; ; top += Math.max(32, rows.clientHeight - 32)) {
      rows.scrollTop = top;
      await frame();
      await frame();
      for (const row of rows.querySelectorAll('.tr')) {
        seen.set(row.querySelector('.c-name').textContent, row.querySelector('.c-save').textContent);
      }
      if (rows.scrollTop + rows.clientHeight >= rows.scrollHeight) break;
    }
    rows.scrollTop = 0;
    return seen;
  }

  function tally(rows) {
    const counts = {};
    for (const result of rows.values()) {
      const kind = / smaller$/.test(result) ? 'shrunk' : result === '' ? 'none' : result;
      counts[kind] = (counts[kind] ?? 0) + 1;
    }
    return counts;
  }

  // A 100 ms timer that notes how late each firing is.
  function lateTimer() {
    const late = [];
    let on = true;
    const tick = (due) =>
      setTimeout(() => {
        late.push(Math.max(0, now() - due));
        if (on) tick(now() + 100);
      }, 100);
    tick(now() + 100);
    return () => {
      on = false;
      return { firings: late.length, max_late_ms: Math.max(0, ...late) };
    };
  }

  let lastFinalAt = 0;
  let firstShrunkAt = 0;
  window.korvane.listen('file-step', (payload) => {
    if (!payload || !payload.outcome) return;
    lastFinalAt = now();
    if (payload.outcome === 'shrunk' && !firstShrunkAt) firstShrunkAt = lastFinalAt;
  });
  const countsWritten = () => /^[1-9]\d* of \d+ written/.test(kpi());

  const figures = {};
  try {
    await until(() => document.querySelectorAll('#reductions .red').length === 10, 'the rail', 30000);
    post({ kind: 'result', text: 'ready' });
    await until(() => kpi().startsWith(`${FLOW.count} workbooks`), 'the dropped rows', 120000);
    await screenshot('queued');

    $('#choose-out').click();
    await until(() => $('#dest-path').textContent === FLOW.stopOut, 'the first destination', 30000);
    $('#run').click();
    // Stop is pressed by run_flow.sh with a real X click at the button's
    // middle; the page only says where the button is, as soon as it shows,
    // and notes the click. With FLOW.realStop false the page presses Stop
    // itself as soon as the first workbook is done: a round trip through
    // run_flow.sh could come after a fast machine has finished the run.
    await frame();
    let stopArrived = 0;
    $('#stop').addEventListener('click', (event) => event.isTrusted === FLOW.realStop && (stopArrived = now()), {
      once: true,
    });
    if (FLOW.realStop) {
      const stop = $('#stop').getBoundingClientRect();
      const at = { x: Math.round(stop.left + stop.width / 2), y: Math.round(stop.top + stop.height / 2), innerWidth, innerHeight };
      post({ kind: 'result', text: `stop ${JSON.stringify(at)}` });
    } else {
      await until(() => lastFinalAt, 'the first workbook of the run', 600000);
      $('#stop').click();
    }
    await until(() => stopArrived, 'the click on Stop', 30000);
    const stoppedShown = await whenShown(() => kpi().startsWith('saved '), 'the stopped run to end', 600000);
    Object.assign(figures, { stop_click_arrived_at: stopArrived, stopped_shown_at: stoppedShown, stop_last_final_event_at: lastFinalAt });
    await screenshot('stopped');
    await screenshotAt('stopped-end', FLOW.count);
    const stopped = await readRows();

    $('#choose-out').click();
    await until(() => $('#dest-path').textContent === FLOW.out, 'the second destination', 30000);
    const timer = lateTimer();
    const shrinkClicked = now();
    lastFinalAt = 0;
    firstShrunkAt = 0;
    $('#run').click();
    const firstWrittenShown = await whenShown(countsWritten, 'the summary to count a written workbook', 600000);
    Object.assign(figures, {
      first_written_counted_ms: firstWrittenShown - shrinkClicked,
      first_written_counted_after_its_event_ms: firstWrittenShown - firstShrunkAt,
    });
    if (FLOW.shots) {
      await sleep(FLOW.runningShotMs);
      await screenshot('running');
      await screenshotAt('running-at-work', Number(kpi().split(' ')[0]));
    }
    const doneShown = await whenShown(() => kpi().startsWith('saved '), 'the full run to end', 1800000);
    Object.assign(figures, {
      done_shown_at: doneShown,
      done_shown_after_last_final_event_ms: doneShown - lastFinalAt,
      timer: timer(),
      full_run_shown_ms: doneShown - shrinkClicked,
      engine_seconds: Number((kpi().match(/ · ([\d.]+)s · /) ?? [])[1]),
      summary: kpi(),
    });
    await screenshot('done');
    const full = await readRows();
    post({
      kind: 'result',
      text: JSON.stringify({ figures, stopped: { rows: stopped.size, results: tally(stopped) }, full: { rows: full.size, results: tally(full) } }),
    });
  } catch (error) {
    post({ kind: 'result', text: JSON.stringify({ error: `${error}\n${(error && error.stack) || ""}`, figures }) });
  }
  post({ kind: 'close' });
})();
