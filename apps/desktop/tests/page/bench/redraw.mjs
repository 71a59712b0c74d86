// How long the page's redraw takes while a run is going, in headless
// Chromium with the stand-in bridge. Not a test: it prints figures.
//
//   node bench/redraw.mjs [rows ...]            (default: 500 2000 10000)
//   KORVANE_PAGE_DIR=/some/page node bench/redraw.mjs 2000
//
// The run is simulated in the page: eight workers each take the next queued
// workbook, send a start, one step per whole percent and a final event with
// savings, the way the native side does. Each redraw (the page's 160 ms
// timer) is timed in two parts: the timer's own task (the script, with any
// layout it forces) and the rendering of the frame that follows it (style,
// layout and paint, from the frame's animation callbacks until the task
// after that frame). Their sum is one redraw.
import { startBrowser } from '../harness.mjs';

const WORKERS = 8;
const STEP_MS = 10; // each worker moves one percent per tick: a workbook takes about a second
const WARM_UP_REDRAWS = 5;
const MEASURED_REDRAWS = 40;
const SLUGS = ['calc-chain', 'conditional-formats', 'used-range', 'shapes', 'empty-strings', 'defined-names'];

// Runs in the page before its scripts: the stand-in's files, and a timer
// wrapper that times every callback of a 160 ms timer.
function setUp(bridge, files) {
  bridge.files = files;
  bridge.nextFolder = '/bench/out';
  bridge.holding.add('run_batch'); // the run never replies: the page stays "running"
  const samples = [];
  window.__redraws = samples;
  const plainSetTimeout = window.setTimeout.bind(window);
  window.setTimeout = (callback, delay, ...rest) => {
    if (delay !== 160 || typeof callback !== 'function') return plainSetTimeout(callback, delay, ...rest);
    return plainSetTimeout(() => {
      const start = performance.now();
      callback(...rest);
      const sample = { task: performance.now() - start, frame: null };
      samples.push(sample);
      requestAnimationFrame(() => {
        const frameStart = performance.now();
        const channel = new MessageChannel();
        channel.port1.onmessage = () => (sample.frame = performance.now() - frameStart);
        channel.port2.postMessage(null);
      });
    }, delay);
  };
}

// Runs in the page: the native side's events for a run over `paths`.
function simulateRun({ paths, workers, stepMs, slugs }) {
  const emit = (payload) =>
    window.__bridge.emit('file-step', { fraction: null, outcome: null, why: null, after_bytes: null, savings: [], ...payload });
  let next = 0;
  const slots = Array.from({ length: workers }, () => null);
  const timer = setInterval(() => {
    for (let i = 0; i < slots.length; i += 1) {
      let slot = slots[i];
      if (!slot) {
        if (next >= paths.length) continue;
        slot = slots[i] = { path: paths[next], percent: 0 };
        next += 1;
        emit({ path: slot.path, fraction: 0 });
        continue;
      }
      slot.percent += 1;
      if (slot.percent < 100) {
        emit({ path: slot.path, fraction: slot.percent / 100 });
        continue;
      }
      const seed = next * 7919;
      const savings = slugs
        .filter((_, index) => (seed >> index) % 3 !== 0)
        .map((slug, index) => ({ slug, bytes: 1000 + ((seed * (index + 3)) % 90_000) }));
      emit({ path: slot.path, outcome: 'shrunk', after_bytes: 40_000, savings });
      slots[i] = null;
    }
    if (next >= paths.length && slots.every((slot) => !slot)) clearInterval(timer);
  }, stepMs);
}

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function percentile(values, p) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function measure(browser, rows) {
  const files = {};
  for (let i = 0; i < rows; i += 1) files[`/bench/in/Workbook ${String(i).padStart(5, '0')}.xlsx`] = 50_000 + i * 37;
  const page = await browser.open({
    setup: setUp,
    setupArg: files,
  });
  await page.waitForSelector('#reductions .red');
  await page.click('#choose-out');
  await page.evaluate(() => window.__bridge.emit('drag-drop', { paths: ['/bench/in'] }));
  // The list holds only the rows near its view: the summary counts them all.
  await page.waitForFunction((count) => document.querySelector('#kpi').textContent.startsWith(`${count} workbooks`), rows, { timeout: 120_000 });
  await page.click('#run');
  await page.waitForSelector('#stop:not([hidden])');
  await page.evaluate(() => (window.__redraws.length = 0));
  const paths = Object.keys(files).sort();
  await page.evaluate(simulateRun, { paths, workers: WORKERS, stepMs: STEP_MS, slugs: SLUGS });
  const wanted = WARM_UP_REDRAWS + MEASURED_REDRAWS + 1;
  await page.waitForFunction((count) => window.__redraws.length >= count, wanted, { timeout: 600_000, polling: 200 });
  const samples = (await page.evaluate(() => window.__redraws.map((s) => ({ ...s }))))
    .slice(WARM_UP_REDRAWS, WARM_UP_REDRAWS + MEASURED_REDRAWS)
    .filter((sample) => sample.frame !== null);
  await page.close();
  const task = samples.map((s) => s.task);
  const frame = samples.map((s) => s.frame);
  const total = samples.map((s) => s.task + s.frame);
  const f = (value) => value.toFixed(1).padStart(7);
  if (process.env.BENCH_VERBOSE) console.log(samples.map((s) => `${s.task.toFixed(1)}+${s.frame.toFixed(1)}`).join(' '));
  console.log(
    `${String(rows).padStart(6)} rows  redraw median ${f(median(total))} ms  p90 ${f(percentile(total, 90))} ms` +
      `  (timer task median ${f(median(task))} ms, next frame median ${f(median(frame))} ms, ${samples.length} redraws)`,
  );
}

const counts = process.argv.slice(2).map(Number).filter((n) => n > 0);
const browser = await startBrowser();
try {
  for (const rows of counts.length ? counts : [500, 2000, 10000]) await measure(browser, rows);
} finally {
  await browser.close();
}
