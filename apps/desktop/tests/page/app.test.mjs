// The real application under Xvfb: a test build of the window runs a script
// in its page (KORVANE_TEST_SCRIPT) and picks chooser paths on its own
// (KORVANE_TEST_PICK). Skipped unless KORVANE_DESKTOP_TESTABLE names that build.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { pngStats } from './png-stats.mjs';
import { startXvfb } from './xvfb.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const APP = process.env.KORVANE_DESKTOP_TESTABLE;
const FIXTURES = join(here, '..', '..', '..', '..', 'core', 'testing', 'fixtures');
const ARTIFACTS = process.env.KORVANE_ARTIFACTS ?? join(here, '..', '..', '..', '..', 'build', 'artifacts');
const skip = !APP || !existsSync(APP) ? 'KORVANE_DESKTOP_TESTABLE is not set to the test build of the application' : false;

let display = null;
let xvfb = null;
let scratch = null;

before(async () => {
  if (skip) return;
  ({ server: xvfb, display } = await startXvfb());
  scratch = mkdtempSync(join(tmpdir(), 'korvane-app-'));
  mkdirSync(ARTIFACTS, { recursive: true });
});

after(() => {
  xvfb?.kill();
  // The web view's helper processes may still be writing their caches; a
  // folder that outlives them is left in the temporary folder rather than
  // failing tests that passed.
  if (!scratch) return;
  try {
    rmSync(scratch, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  } catch (error) {
    console.warn(`left ${scratch}: ${error.message}`);
  }
});

// The page side of a test: `body(test, arg)` runs in the window once the page
// has loaded; what it returns comes back here.
const PRELUDE = `
const test = {
  post(message) { window.webkit.messageHandlers.korvaneTest.postMessage(JSON.stringify(message)); },
  sleep(ms) { return new Promise((resolve) => setTimeout(resolve, ms)); },
  async until(condition, what, ms = 30000) {
    const end = Date.now() + ms;
    while (!condition()) {
      if (Date.now() > end) throw new Error('timed out waiting for ' + what);
      await test.sleep(50);
    }
  },
  text(selector) { return document.querySelector(selector).textContent; },
  theme() {
    const root = document.documentElement;
    let stored = 'unreadable';
    try { stored = localStorage.getItem('theme'); } catch (error) {}
    return { theme: root.dataset.theme, choice: root.dataset.themeChoice, stored,
             paper: getComputedStyle(document.body).backgroundColor };
  },
  preferDark(value) { test.post({ kind: 'prefer-dark', value }); },
  snapshot(path) {
    return new Promise((resolve, reject) => {
      window.korvaneTestSnapshotTaken = (saved) => (saved ? resolve() : reject(new Error('no snapshot of ' + path)));
      test.post({ kind: 'snapshot', path });
    });
  },
};
`;

async function runApp(body, { arg = null, pick = '', dataHome, extraEnv = {}, timeoutMs = 60000 } = {}) {
  const id = createHash('sha1').update(String(Math.random())).digest('hex').slice(0, 8);
  const scriptPath = join(scratch, `script-${id}.js`);
  const resultPath = join(scratch, `result-${id}.json`);
  writeFileSync(
    scriptPath,
    `${PRELUDE}\n(async () => {\n  let outcome;\n  try { outcome = { ok: true, value: await (${body})(test, ${JSON.stringify(arg)}) }; }\n` +
      `  catch (error) { outcome = { ok: false, error: String(error && error.stack || error) }; }\n` +
      `  test.post({ kind: 'result', text: JSON.stringify(outcome) });\n  test.post({ kind: 'close' });\n})();\n`,
  );
  const env = {
    ...process.env,
    DISPLAY: display,
    XDG_DATA_HOME: dataHome,
    XDG_CONFIG_HOME: join(dataHome, 'config'),
    XDG_CACHE_HOME: join(dataHome, 'cache'),
    GDK_BACKEND: 'x11',
    NO_AT_BRIDGE: '1',
    KORVANE_TEST_SCRIPT: scriptPath,
    KORVANE_TEST_RESULT: resultPath,
    KORVANE_TEST_PICK: pick,
    ...extraEnv,
  };
  delete env.GTK_THEME;
  for (const [key, value] of Object.entries(extraEnv)) env[key] = value;
  const child = spawn(APP, [], { env, stdio: ['ignore', 'ignore', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (chunk) => (stderr += chunk));
  const code = await new Promise((resolve) => {
    const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
    child.on('exit', (exitCode, signal) => {
      clearTimeout(timer);
      resolve(signal ?? exitCode);
    });
  });
  assert.ok(existsSync(resultPath), `the page reported nothing (exit ${code}): ${stderr}`);
  const outcome = JSON.parse(readFileSync(resultPath, 'utf8'));
  assert.ok(outcome.ok, outcome.error);
  assert.equal(code, 0, stderr);
  return outcome.value;
}

function sha256(path) {
  return createHash('sha256').update(readFileSync(path)).digest('hex');
}

describe('the real application', { skip }, () => {
  it('runs its page scripts under the policy and draws the icons', async () => {
    const value = await runApp(
      async (test) => {
        await test.until(() => document.querySelectorAll('#reductions .red').length === 10, 'the rail');
        let refused = false;
        document.addEventListener('securitypolicyviolation', () => (refused = true));
        const inline = document.createElement('script');
        inline.textContent = 'window.inlineRan = true';
        document.body.append(inline);
        await test.sleep(100);
        const mask = document.querySelector('#clear svg circle[r="7.3"]');
        const policy = (await fetch('/index.html')).headers.get('Content-Security-Policy');
        const served = {};
        for (const name of ['icons.js', 'theme.js', 'main.js']) {
          const digest = await crypto.subtle.digest('SHA-256', await (await fetch('/' + name)).arrayBuffer());
          served[name] = btoa(String.fromCharCode(...new Uint8Array(digest)));
        }
        return {
          policy,
          served,
          theme: test.theme().theme,
          icons: [...document.querySelectorAll('[data-icon]')].filter((holder) => holder.querySelector('svg *')).length,
          maskFill: getComputedStyle(mask).fill,
          band: getComputedStyle(document.querySelector('.strip')).backgroundColor,
          inlineRan: window.inlineRan === true,
          refused,
        };
      },
      { dataHome: join(scratch, 'csp') },
    );
    // The scripts that ship are the page folder's, and the policy carries their hashes.
    const hashes = Object.fromEntries(['icons.js', 'theme.js', 'main.js'].map((name) =>
      [name, createHash('sha256').update(readFileSync(join(here, '..', '..', 'src', name))).digest('base64')]));
    assert.deepEqual(value.served, hashes);
    const scriptSources = value.policy.match(/script-src ([^;]*)/)[1].split(' ');
    for (const digest of Object.values(hashes)) assert.ok(scriptSources.includes(`'sha256-${digest}'`), value.policy);
    assert.ok(!/'unsafe-inline'/.test(value.policy.match(/script-src [^;]*/)[0]));
    assert.equal(value.theme, 'light');
    assert.equal(value.icons, 6);
    assert.equal(value.maskFill, value.band, 'the inline style of an icon applies');
    assert.equal(value.inlineRan, false);
    assert.equal(value.refused, true);
  });

  it('adds workbooks, runs into a chosen folder, shows the results; copies on disk, sources unchanged', async () => {
    const input = join(scratch, 'road', 'workbooks');
    const output = join(scratch, 'road', 'copies');
    mkdirSync(input, { recursive: true });
    mkdirSync(output, { recursive: true });
    const names = ['calc_chain.xlsx', 'libreoffice.xlsx', 'openpyxl.xlsx', 'xlsxwriter.xlsx'];
    for (const name of names) copyFileSync(join(FIXTURES, name), join(input, name));
    const before = Object.fromEntries(names.map((name) => [name, sha256(join(input, name))]));
    const shot = join(ARTIFACTS, 'app-finished-light.png');

    const value = await runApp(
      async (test, { count, output, shot }) => {
        await test.until(() => document.querySelectorAll('#reductions .red').length === 10, 'the rail');
        document.querySelector('#add').click();
        await test.until(() => document.querySelectorAll('#rows .tr').length === count, 'the queued rows');
        document.querySelector('#choose-out').click();
        await test.until(() => test.text('#dest-path') === output, 'the destination');
        document.querySelector('#run').click();
        await test.until(() => test.text('#kpi').startsWith('saved '), 'the run to end', 60000);
        await test.sleep(1000); // the rail's rows finish moving to their new ranks
        const rows = [...document.querySelectorAll('#rows .tr')].map((row) => ({
          name: row.querySelector('.c-name').textContent,
          result: row.querySelector('.c-save').textContent,
          title: row.querySelector('.c-save').title,
        }));
        await test.snapshot(shot);
        return { rows, kpi: test.text('#kpi'), showCopies: !document.querySelector('#open-out').hidden };
      },
      { arg: { count: names.length, output, shot }, pick: `${input}\n${output}`, dataHome: join(scratch, 'road', 'data'), timeoutMs: 120000 },
    );

    assert.deepEqual(value.rows.map((row) => row.name).sort(), [...names].sort());
    const shrunk = value.rows.filter((row) => / smaller$/.test(row.result));
    assert.ok(shrunk.length > 0, `something was shrunk: ${JSON.stringify(value.rows)}`);
    assert.match(value.kpi, /^saved .+ · .+ → .+ · \d+\.\ds · \d+ written/);
    assert.equal(value.showCopies, true);
    for (const row of value.rows) {
      assert.ok(/ smaller$|^already smallest$/.test(row.result), `${row.name}: ${row.result} (${row.title})`);
    }

    const copies = readdirSync(output).sort();
    assert.deepEqual(copies, shrunk.map((row) => row.name).sort(), 'one copy per shrunk workbook, nothing else left behind');
    for (const name of names) assert.equal(sha256(join(input, name)), before[name], `${name} is unchanged`);
    for (const name of copies) assert.equal(readFileSync(join(output, name)).subarray(0, 2).toString('latin1'), 'PK');

    const stats = pngStats(shot);
    assert.ok(stats.width >= 860 && stats.height >= 560, `${stats.width}x${stats.height}`);
    assert.ok(stats.spread > 10, 'the finished screen is not blank');
  });

  it('keeps "dark" across a restart and paints dark from the start; "system" follows GTK live', async () => {
    const dataHome = join(scratch, 'theme');
    const first = await runApp(
      async (test) => {
        const start = test.theme();
        document.querySelector('[data-theme-set="dark"]').click();
        await test.sleep(1000); // time for the web view to hand the entry to its storage
        return { start, chosen: test.theme() };
      },
      { dataHome },
    );
    assert.deepEqual([first.start.theme, first.start.choice, first.start.stored], ['light', 'system', null]);
    assert.deepEqual([first.chosen.theme, first.chosen.stored], ['dark', 'dark']);

    const lightShot = join(ARTIFACTS, 'app-empty-light.png');
    const darkShot = join(ARTIFACTS, 'app-empty-dark.png');
    const second = await runApp(
      async (test, shot) => {
        // Read before anything else happens: the theme script set it while the head was parsed.
        const atLoad = test.theme();
        await test.until(() => document.querySelectorAll('#reductions .red').length === 10, 'the rail');
        await test.snapshot(shot);
        return atLoad;
      },
      { arg: darkShot, dataHome },
    );
    assert.deepEqual(second, { theme: 'dark', choice: 'dark', stored: 'dark', paper: 'rgb(12, 16, 24)' });

    const third = await runApp(
      async (test, shot) => {
        document.querySelector('[data-theme-set="system"]').click();
        const chosen = test.theme();
        await test.until(() => document.querySelectorAll('#reductions .red').length === 10, 'the rail');
        await test.snapshot(shot);
        test.preferDark(true);
        await test.until(() => test.theme().theme === 'dark', 'the dark preference to reach the page', 10000);
        const darkened = test.theme();
        test.preferDark(false);
        await test.until(() => test.theme().theme === 'light', 'the light preference to reach the page', 10000);
        return { chosen, darkened, lightened: test.theme() };
      },
      { arg: lightShot, dataHome },
    );
    assert.deepEqual([third.chosen.theme, third.chosen.choice, third.chosen.stored], ['light', 'system', null]);
    assert.deepEqual([third.darkened.theme, third.darkened.choice], ['dark', 'system']);
    assert.deepEqual([third.lightened.theme, third.lightened.choice], ['light', 'system']);

    const light = pngStats(lightShot);
    const dark = pngStats(darkShot);
    assert.ok(light.spread > 10 && dark.spread > 10, 'neither screenshot is blank');
    assert.ok(light.mean - dark.mean > 100, `light ${light.mean.toFixed(0)} against dark ${dark.mean.toFixed(0)}`);
  });

  it('starts dark with no stored choice when GTK prefers dark', async () => {
    const value = await runApp(async (test) => test.theme(), {
      dataHome: join(scratch, 'gtk-dark'),
      extraEnv: { GTK_THEME: 'Adwaita:dark' },
    });
    assert.deepEqual(value, { theme: 'dark', choice: 'system', stored: null, paper: 'rgb(12, 16, 24)' });
  });
});
