// Serves the page folder on 127.0.0.1 with the window's content security
// policy, and opens it in headless Chromium with the stand-in bridge.
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = dirname(fileURLToPath(import.meta.url));
export const PAGE_DIR = process.env.KORVANE_PAGE_DIR ?? join(here, '..', '..', 'src');
const BRIDGE = readFileSync(join(here, 'stand-in-bridge.js'), 'utf8');

const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
const POLICY = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'";

export function scriptHash(file) {
  const digest = createHash('sha256').update(readFileSync(join(PAGE_DIR, file))).digest('base64');
  return `'sha256-${digest}'`;
}

// The policy the window sends: the script hashes added to its script sources.
export function pagePolicy() {
  const hashes = ['icons.js', 'theme.js', 'main.js'].map(scriptHash).join(' ');
  return POLICY.replace("script-src 'self'", `script-src 'self' ${hashes}`);
}

function serve() {
  const policy = pagePolicy();
  const server = createServer((request, response) => {
    let path = new URL(request.url, 'http://127.0.0.1').pathname.replace(/^\/+/, '') || 'index.html';
    if (!(path in TYPES) && !/^[a-z]+\.(html|js|css)$/.test(path)) path = 'index.html';
    let body;
    try {
      body = readFileSync(join(PAGE_DIR, path));
    } catch {
      path = 'index.html';
      body = readFileSync(join(PAGE_DIR, path));
    }
    const headers = { 'Content-Type': `${TYPES[extname(path)] ?? 'text/plain'}; charset=utf-8`, 'Cache-Control': 'no-store' };
    if (path.endsWith('.html')) headers['Content-Security-Policy'] = policy;
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

// One browser and server per test file; a fresh context per page.
export async function startBrowser() {
  const server = await serve();
  const profile = mkdtempSync(join(tmpdir(), 'korvane-page-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1160, height: 700 },
  });
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    base,
    context,
    // A new page with the stand-in bridge; `setup` runs in the page before its
    // scripts (it receives window.__bridge).
    async open({ setup, setupArg, colorScheme = 'light', storage = {}, bridge = true } = {}) {
      const page = await context.newPage();
      const problems = [];
      page.on('console', (message) => {
        if (message.type() === 'error' || /Content Security Policy|Refused/.test(message.text())) problems.push(message.text());
      });
      page.on('pageerror', (error) => problems.push(String(error)));
      await page.emulateMedia({ colorScheme });
      if (bridge) await page.addInitScript(BRIDGE);
      if (storage !== null) {
        await page.addInitScript((entries) => {
          if (sessionStorage.getItem('seeded')) return;
          sessionStorage.setItem('seeded', '1');
          localStorage.clear();
          for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
        }, storage);
      }
      if (setup) await page.addInitScript(`(${setup})(window.__bridge, ${JSON.stringify(setupArg ?? null)})`);
      await page.goto(base);
      page.problems = problems;
      return page;
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

// Lets the page's 160 ms redraw timer and the stand-in's timers run out.
export async function settle(page, ms = 400) {
  await page.waitForTimeout(ms);
}

// What the queue table shows, one object per row, in queue order. The list
// holds rows only near its view, so it is read by scrolling it from top to
// bottom; each row's place in the queue is where it stands in the list.
export function rowsOf(page) {
  return page.$eval('#rows', async (list) => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const scrolledTo = async (top) => {
      list.scrollTop = top;
      await frame();
      await frame();
    };
    const kept = list.scrollTop;
    const rows = new Map();
    for (let top = 0; ; top += Math.max(32, list.clientHeight - 32)) {
      await scrolledTo(top);
      const origin = list.getBoundingClientRect().top + list.clientTop - list.scrollTop;
      for (const row of list.querySelectorAll('.tr')) {
        rows.set(Math.round((row.getBoundingClientRect().top - origin) / 32), {
          name: row.querySelector('.c-name').textContent,
          from: row.querySelector('.c-from')?.textContent ?? null,
          size: row.querySelector('.c-size').textContent,
          result: row.querySelector('.c-save').textContent,
          resultClass: row.querySelector('.c-save').className,
          title: row.querySelector('.c-save').title,
          checked: row.querySelector('.cb').classList.contains('on'),
          out: row.classList.contains('out'),
          bar: row.querySelector('.rowbar i')?.style.width ?? null,
        });
      }
      if (list.scrollTop + list.clientHeight >= list.scrollHeight - 1) break;
    }
    await scrolledTo(kept);
    return [...rows.keys()].sort((a, b) => a - b).map((index) => rows.get(index));
  });
}

// The rail's rows in screen order.
export function railOf(page) {
  return page.$$eval('#reductions .red', (rows) =>
    rows.map((row) => ({
      slug: row.dataset.slug,
      colour: row.classList.contains('green') ? 'green' : row.classList.contains('yellow') ? 'yellow' : '',
      dim: row.classList.contains('dim'),
      on: row.querySelector('.sw').classList.contains('on'),
      name: row.querySelector('.t').textContent,
      amount: row.querySelector('.amt').textContent,
      amountOff: row.querySelector('.amt').classList.contains('off'),
    })),
  );
}

export function text(page, selector) {
  return page.$eval(selector, (element) => element.textContent);
}

export function isHidden(page, selector) {
  return page.$eval(selector, (element) => element.hidden || getComputedStyle(element).display === 'none');
}

export function calls(page, name) {
  return page.evaluate((command) => window.__bridge.callsOf(command), name);
}

// Waits until the run's reply has been drawn.
export async function waitForRunEnd(page) {
  await page.waitForFunction(() => !window.__bridge.running && document.querySelector('#run').textContent !== 'Writing…');
  await settle(page, 250);
}
