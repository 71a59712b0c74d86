// The page side of list_scroll_lag.sh, which puts `const FLOW = {...}`
// before it. Waits for the dropped folders' rows and chooses the
// destination; then, before each burst of wheel clicks, puts the list where
// the burst starts, starts its recorders and asks the script for the burst
// ("wheel {burst}"), and stops them when the script says the burst and the
// time after it are over. The first burst comes before Shrink is pressed,
// the others at their times after it. Then it stops the run, waits for its
// result and reports what it recorded, as wall-clock times (ms since the
// epoch) that list_scroll_lag.sh sets against its own: every firing of a
// 100 ms timer (when it was due and when it fired) and every animation
// frame.
(async () => {
  const post = (message) => window.webkit.messageHandlers.korvaneTest.postMessage(JSON.stringify(message));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const $ = (selector) => document.querySelector(selector);
  const kpi = () => $('#kpi').textContent;
  const now = () => performance.timeOrigin + performance.now();
  const ROW_HEIGHT = 32;

  async function until(condition, what, ms) {
    const end = performance.now() + ms;
    while (!condition()) {
      if (performance.now() > end) throw new Error(`timed out waiting for ${what}: the summary reads "${kpi()}"`);
      await sleep(20);
    }
  }

  // A 100 ms timer and an animation frame loop, noting each firing and
  // each frame until stopped.
  function record() {
    const firings = [];
    const frames = [];
    let on = true;
    const tick = (due) =>
      setTimeout(() => {
        firings.push([due, now()]);
        if (on) tick(now() + 100);
      }, 100);
    tick(now() + 100);
    const paint = () => {
      frames.push(now());
      if (on) requestAnimationFrame(paint);
    };
    requestAnimationFrame(paint);
    return () => {
      on = false;
      return { firings, frames };
    };
  }

  const asked = () => new Promise((resolve) => window.addEventListener('korvane-test-continue', resolve, { once: true }));

  // One burst: the list put at row `atRow` and left to settle, then the
  // recorders run while the script scrolls it and waits after it.
  async function burst(name, atRow) {
    const rows = $('#rows');
    rows.scrollTop = atRow * ROW_HEIGHT;
    await frame();
    await frame();
    await sleep(300);
    const box = rows.getBoundingClientRect();
    const rect = {
      left: Math.round(box.left),
      top: Math.round(box.top),
      width: Math.round(rows.clientWidth),
      height: Math.round(box.height),
      innerWidth: window.innerWidth,
      innerHeight: window.innerHeight,
    };
    const summary = kpi();
    const stop = record();
    const over = asked();
    post({ kind: 'result', text: `wheel ${JSON.stringify({ name, rect })}` });
    await over;
    return { name, summary, from: atRow, to: Math.round(rows.scrollTop / ROW_HEIGHT), ...stop() };
  }

  const bursts = [];
  try {
    await until(() => document.querySelectorAll('#reductions .red').length === 10, 'the rail', 30000);
    post({ kind: 'result', text: 'ready' });
    await until(() => kpi().startsWith(`${FLOW.count} workbooks`), 'the dropped rows', 300000);
    $('#choose-out').click();
    await until(() => $('#dest-path').textContent === FLOW.out, 'the destination', 30000);
    bursts.push(await burst('idle', 0));
    $('#run').click();
    const shrinkClicked = performance.now();
    for (const { name, afterMs, atRow } of FLOW.bursts) {
      await sleep(Math.max(0, shrinkClicked + afterMs - performance.now()));
      bursts.push(await burst(name, atRow));
    }
    $('#stop').click();
    await until(() => kpi().startsWith('saved '), 'the stopped run to end', 600000);
    post({ kind: 'result', text: JSON.stringify({ bursts }) });
  } catch (error) {
    post({ kind: 'result', text: JSON.stringify({ error: String((error && error.stack) || error) }) });
  }
  post({ kind: 'close' });
})();
