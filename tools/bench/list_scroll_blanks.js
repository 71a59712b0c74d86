// The page side of list_scroll_blanks.sh, which puts `const FLOW = {...}`
// before it. Waits for the dropped folder's rows, chooses the destination
// and, unless FLOW.idle, presses Shrink; then tells the script where the
// list is on the page ("scroll {rect}") and waits while it scrolls the list
// with real input and takes screenshots; before its drag of the scroll bar
// the script asks where the list stands ("drag {place}"), and the place the
// drag left it in goes into the result. Then it stops the run, waits for
// its result and closes the window.
(async () => {
  const post = (message) => window.webkit.messageHandlers.korvaneTest.postMessage(JSON.stringify(message));
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const $ = (selector) => document.querySelector(selector);
  const kpi = () => $('#kpi').textContent;

  async function until(condition, what, ms) {
    const end = performance.now() + ms;
    while (!condition()) {
      if (performance.now() > end) throw new Error(`timed out waiting for ${what}: the summary reads "${kpi()}"`);
      await sleep(20);
    }
  }

  try {
    await until(() => document.querySelectorAll('#reductions .red').length === 10, 'the rail', 30000);
    post({ kind: 'result', text: 'ready' });
    await until(() => kpi().startsWith(`${FLOW.count} workbooks`), 'the dropped rows', 120000);
    $('#choose-out').click();
    await until(() => $('#dest-path').textContent === FLOW.out, 'the destination', 30000);
    if (!FLOW.idle) {
      $('#run').click();
      await sleep(FLOW.runFirstMs);
    }
    const before = kpi();
    const box = $('#rows').getBoundingClientRect();
    const rect = {
      left: Math.round(box.left),
      top: Math.round(box.top),
      width: Math.round($('#rows').clientWidth),
      height: Math.round(box.height),
      innerWidth: window.innerWidth,
      innerHeight: window.innerHeight,
    };
    const rows = $('#rows');
    const place = () => ({ top: rows.scrollTop, max: rows.scrollHeight - rows.clientHeight });
    const asked = () => new Promise((resolve) => window.addEventListener('korvane-test-continue', resolve, { once: true }));
    let next = asked();
    post({ kind: 'result', text: `scroll ${JSON.stringify(rect)}` });
    await next;
    next = asked();
    const dragFrom = place();
    post({ kind: 'result', text: `drag ${JSON.stringify(dragFrom)}` });
    await next;
    const drag = { from: dragFrom.top, to: rows.scrollTop, max: dragFrom.max };
    const after = kpi();
    if (!FLOW.idle) {
      $('#stop').click();
      await until(() => kpi().startsWith('saved '), 'the stopped run to end', 600000);
    }
    post({ kind: 'result', text: JSON.stringify({ summary_before: before, summary_after: after, drag }) });
  } catch (error) {
    post({ kind: 'result', text: JSON.stringify({ error: String((error && error.stack) || error) }) });
  }
  post({ kind: 'close' });
})();
