// How long the page's redraw takes in the real window, during a real run.
// Not a test: it prints figures.
//
//   KORVANE_DESKTOP_TESTABLE=build/default/apps/desktop/korvane_desktop_testable \
//     node bench/window-redraw.mjs [workbooks]          (default: 750)
//
// The test build of the application runs under Xvfb and runs a script in its
// page (KORVANE_TEST_SCRIPT) that queues copies of one small fixture, runs them
// into a scratch folder and times each redraw: the task of the page's 160 ms
// timer, the script with any layout it forces. (The frame after it cannot be
// timed apart here: the run's events queue up in the same thread.)
import { spawn } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startXvfb } from '../xvfb.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const APP = process.env.KORVANE_DESKTOP_TESTABLE;
const FIXTURE = join(here, '..', '..', '..', '..', '..', 'core', 'testing', 'fixtures', 'calc_chain.xlsx');
const count = Number(process.argv[2] ?? 750);
if (!APP || !existsSync(APP)) {
  console.error('set KORVANE_DESKTOP_TESTABLE to the test build of the application');
  process.exit(2);
}

// Runs in the window once the page has loaded.
const SCRIPT = `
const post = (message) => window.webkit.messageHandlers.korvaneTest.postMessage(JSON.stringify(message));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(condition, ms) {
  const end = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > end) throw new Error('timed out');
    await sleep(50);
  }
}
(async () => {
  let outcome;
  try {
    await until(() => document.querySelectorAll('#reductions .red').length === 10, 30000);
    const samples = [];
    const plainSetTimeout = window.setTimeout.bind(window);
    window.setTimeout = (callback, delay, ...rest) => {
      if (delay !== 160 || typeof callback !== 'function') return plainSetTimeout(callback, delay, ...rest);
      return plainSetTimeout(() => {
        const start = performance.now();
        callback(...rest);
        samples.push(performance.now() - start);
      }, delay);
    };
    document.querySelector('#add').click();
    await until(() => document.querySelector('#kpi').textContent.startsWith('${count} workbooks'), 120000);
    document.querySelector('#choose-out').click();
    await until(() => document.querySelector('#dest-path').textContent !== 'no folder chosen', 30000);
    samples.length = 0;
    document.querySelector('#run').click();
    await until(() => document.querySelector('#kpi').textContent.startsWith('saved '), 1800000);
    outcome = { ok: true, samples, kpi: document.querySelector('#kpi').textContent };
  } catch (error) {
    outcome = { ok: false, error: String(error && error.stack || error) };
  }
  post({ kind: 'result', text: JSON.stringify(outcome) });
  post({ kind: 'close' });
})();
`;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const scratch = mkdtempSync(join(tmpdir(), 'korvane-window-bench-'));
const { server, display } = await startXvfb();
try {
  const input = join(scratch, 'workbooks');
  const output = join(scratch, 'copies');
  mkdirSync(input);
  mkdirSync(output);
  for (let i = 0; i < count; i += 1) copyFileSync(FIXTURE, join(input, `Workbook ${String(i).padStart(5, '0')}.xlsx`));
  const scriptPath = join(scratch, 'script.js');
  const resultPath = join(scratch, 'result.json');
  writeFileSync(scriptPath, SCRIPT);
  const env = {
    ...process.env,
    DISPLAY: display,
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    XDG_DATA_HOME: join(scratch, 'data'),
    XDG_CONFIG_HOME: join(scratch, 'config'),
    XDG_CACHE_HOME: join(scratch, 'cache'),
    KORVANE_TEST_SCRIPT: scriptPath,
    KORVANE_TEST_RESULT: resultPath,
    KORVANE_TEST_PICK: `${input}\n${output}`,
  };
  delete env.GTK_THEME;
  const child = spawn(APP, [], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  await new Promise((resolve) => child.on('exit', resolve));
  const outcome = JSON.parse(readFileSync(resultPath, 'utf8'));
  if (!outcome.ok) throw new Error(outcome.error);
  const tasks = outcome.samples;
  console.log(
    `${count} workbooks in the window: redraw task median ${median(tasks).toFixed(1)} ms,` +
      ` max ${Math.max(...tasks).toFixed(1)} ms (${tasks.length} redraws)`,
  );
  console.log(outcome.kpi);
} finally {
  server.kill();
  rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
}
