// The reductions rail with its tip, and the theme.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { calls, railOf, settle, startBrowser, waitForRunEnd } from './harness.mjs';

const FILES = { '/in/One.xlsx': 100_000, '/in/Two.xlsx': 200_000, '/in/Three.xlsx': 300_000 };
const FIRST_ORDER = ['calc-chain', 'conditional-formats', 'used-range', 'shapes', 'empty-strings',
  'defined-names', 'external-links', 'used-range-aggressive', 'pivot-cache-records', 'data-model'];

let browser;
before(async () => {
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
});

async function openReady() {
  const page = await browser.open({
    setup: (bridge, files) => {
      bridge.files = files;
      bridge.nextFolder = '/out';
      // Two files save through different reductions, one through none.
      bridge.fileOutcome['One.xlsx'] = { outcome: 'shrunk', after: 90_000, savings: [{ slug: 'shapes', bytes: 10_000 }] };
      bridge.fileOutcome['Two.xlsx'] = { outcome: 'shrunk', after: 150_000, savings: [{ slug: 'data-model', bytes: 40_000 }, { slug: 'shapes', bytes: 10_000 }] };
      bridge.fileOutcome['Three.xlsx'] = { outcome: 'unchanged' };
    },
    setupArg: FILES,
  });
  await page.waitForSelector('#reductions .red');
  await page.click('#choose-out');
  await page.evaluate(() => window.__bridge.emit('drag-drop', { paths: ['/in'] }));
  await page.waitForSelector('#rows .tr');
  return page;
}

function tip(page) {
  return page.$eval('#tip', (t) => ({
    on: t.classList.contains('on'),
    visibility: getComputedStyle(t).visibility,
    title: t.querySelector('b')?.textContent ?? null,
    describe: t.querySelector('p:not(.f)')?.textContent ?? null,
    facts: t.querySelector('p.f')?.textContent ?? null,
    left: parseFloat(t.style.left),
    top: parseFloat(t.style.top),
    width: t.offsetWidth,
    height: t.offsetHeight,
  }));
}

describe('reductions rail', () => {
  it('sends the switched-on reductions and ignores switches during a run', async () => {
    const page = await openReady();
    await page.click('#reductions .red[data-slug="data-model"]');
    await page.click('#reductions .red[data-slug="calc-chain"]');
    let rail = await railOf(page);
    assert.deepEqual(rail.map((r) => r.slug), FIRST_ORDER, 'switching does not move a row');
    const off = rail.filter((r) => !r.on).map((r) => [r.slug, r.dim]);
    assert.deepEqual(off, [['calc-chain', true], ['data-model', true]]);
    await page.click('#reductions .red[data-slug="calc-chain"]');

    await page.evaluate(() => (window.__bridge.stepDelay = 100));
    await page.click('#run');
    await page.waitForSelector('#rows .rowbar');
    await page.click('#reductions .red[data-slug="shapes"]');
    assert.equal((await railOf(page)).find((r) => r.slug === 'shapes').on, true, 'a click during the run changes nothing');
    await waitForRunEnd(page);

    const [sent] = await calls(page, 'run_batch');
    // The switched-on set keeps the order of switching: calc-chain came back last.
    assert.deepEqual(sent.transforms, ['conditional-formats', 'used-range', 'shapes', 'defined-names', 'empty-strings',
      'external-links', 'used-range-aggressive', 'pivot-cache-records', 'calc-chain']);
    await page.close();
  });

  it('ranks by bytes taken out after a run, shows the amounts, and returns to its first order on clear', async () => {
    const page = await openReady();
    await page.click('#reductions .red[data-slug="data-model"]');
    await page.click('#reductions .red[data-slug="data-model"]');
    await page.click('#run');
    await waitForRunEnd(page);
    let rail = await railOf(page);
    assert.deepEqual(rail.slice(0, 2).map((r) => [r.slug, r.amount, r.amountOff]), [
      ['data-model', '40.0 KB', false],
      ['shapes', '20.0 KB', false],
    ]);
    // The rest took nothing: a grey dash, in catalogue order.
    assert.deepEqual(rail.slice(2).map((r) => r.slug), ['calc-chain', 'conditional-formats', 'used-range', 'defined-names',
      'empty-strings', 'external-links', 'used-range-aggressive', 'pivot-cache-records']);
    assert.ok(rail.slice(2).every((r) => r.amount === '—' && r.amountOff));

    // Switched off, its amount goes grey and the row stays in place.
    await page.click('#reductions .red[data-slug="data-model"]');
    rail = await railOf(page);
    assert.deepEqual([rail[0].slug, rail[0].amountOff, rail[0].dim], ['data-model', true, true]);

    await page.click('#clear');
    rail = await railOf(page);
    assert.deepEqual(rail.map((r) => r.slug), FIRST_ORDER);
    assert.ok(rail.every((r) => r.amount === ''));
    await page.close();
  });

  it('moves a row that changes rank from its old place', async () => {
    const page = await openReady();
    await page.click('#run');
    await page.waitForFunction(() => {
      const row = document.querySelector('#reductions .red[data-slug="shapes"]');
      return row && row.style.transition.includes('620ms');
    });
    const style = await page.$eval('#reductions .red[data-slug="shapes"]', (row) => row.style.transition);
    assert.match(style, /transform 0?\.62s|transform 620ms/);
    await waitForRunEnd(page);
    await page.close();
  });

  it('shows the tip on hover with the sentence, the facts after a run and the caution; hides it on leave', async () => {
    const page = await openReady();
    await page.hover('#reductions .red[data-slug="calc-chain"]');
    let shown = await tip(page);
    assert.deepEqual([shown.on, shown.visibility, shown.title, shown.describe, shown.facts],
      [true, 'visible', 'Calculation cache', 'Remove the formula calculation cache (Excel rebuilds it)', null]);
    // Near the window's right edge it opens to the left of the row.
    const row = await page.$eval('#reductions .red[data-slug="calc-chain"]', (r) => r.getBoundingClientRect().toJSON());
    assert.equal(shown.left, row.left - shown.width - 8);
    assert.equal(shown.top, row.top - 6);

    await page.hover('#rows .tr');
    shown = await tip(page);
    assert.equal(shown.on, false);
    await settle(page, 150);
    assert.equal((await tip(page)).visibility, 'hidden', 'hidden once faded');

    await page.hover('#reductions .red[data-slug="defined-names"]');
    assert.equal((await tip(page)).facts, 'A formula using a dead name goes from #REF! to #NAME?.');

    await page.mouse.move(0, 0);
    await page.click('#run');
    await waitForRunEnd(page);
    await page.hover('#reductions .red[data-slug="shapes"]');
    assert.equal((await tip(page)).facts, '20.0 KB out of 2 of the 2 written so far.');
    await page.hover('#reductions .red[data-slug="external-links"]');
    assert.equal((await tip(page)).facts,
      'Nothing of this kind in what has been written. Formulas show #REF! on recalculation until the source workbook is reachable.');
    await page.close();
  });

  it('keeps the tip inside the window near its bottom edge', async () => {
    const page = await openReady();
    await page.setViewportSize({ width: 860, height: 560 });
    await page.$eval('.scroll', (s) => (s.scrollTop = s.scrollHeight));
    await page.hover('#reductions .red[data-slug="data-model"]');
    const shown = await tip(page);
    assert.ok(shown.top >= 6 && shown.top <= 560 - shown.height - 6, `top ${shown.top}`);
    // The tip never takes the pointer.
    assert.equal(await page.$eval('#tip', (t) => getComputedStyle(t).pointerEvents), 'none');
    await page.close();
  });
});

async function themeOf(page) {
  return page.evaluate(() => ({
    theme: document.documentElement.dataset.theme,
    choice: document.documentElement.dataset.themeChoice,
    pressed: [...document.querySelectorAll('[data-theme-set]')].map((b) => b.getAttribute('aria-pressed')),
    stored: localStorage.getItem('theme'),
    paper: getComputedStyle(document.body).backgroundColor,
  }));
}

describe('theme', () => {
  it('follows a dark system from the first paint, and follows its changes live', async () => {
    const page = await browser.open({
      colorScheme: 'dark',
      setup: () => {
        // What the root says when the body first appears: before any paint.
        new MutationObserver((_, observer) => {
          if (!document.body) return;
          window.themeAtBody = document.documentElement.dataset.theme;
          observer.disconnect();
        }).observe(document, { childList: true, subtree: true });
      },
    });
    await page.waitForSelector('#reductions .red');
    assert.equal(await page.evaluate(() => window.themeAtBody), 'dark');
    let now = await themeOf(page);
    assert.deepEqual(now, { theme: 'dark', choice: 'system', pressed: ['true', 'false', 'false'], stored: null, paper: 'rgb(12, 16, 24)' });
    await page.emulateMedia({ colorScheme: 'light' });
    await page.waitForFunction(() => document.documentElement.dataset.theme === 'light');
    now = await themeOf(page);
    assert.deepEqual([now.theme, now.choice, now.paper], ['light', 'system', 'rgb(243, 240, 237)']);
    await page.close();
  });

  it('remembers light or dark across a reload; "system" removes the entry', async () => {
    const page = await browser.open({ colorScheme: 'light' });
    await page.waitForSelector('#reductions .red');
    // A click on the icon inside the button counts as a click on the button.
    await page.click('[data-theme-set="dark"] svg');
    let now = await themeOf(page);
    assert.deepEqual([now.theme, now.choice, now.pressed, now.stored], ['dark', 'dark', ['false', 'false', 'true'], 'dark']);
    await page.reload();
    await page.waitForSelector('#reductions .red');
    now = await themeOf(page);
    assert.deepEqual([now.theme, now.choice, now.stored], ['dark', 'dark', 'dark']);
    await page.emulateMedia({ colorScheme: 'dark' });
    await page.emulateMedia({ colorScheme: 'light' });
    assert.equal((await themeOf(page)).theme, 'dark', 'an explicit choice ignores the system');

    await page.click('.rail h3');
    assert.equal((await themeOf(page)).choice, 'dark', 'a click elsewhere leaves the theme alone');
    await page.click('[data-theme-set="system"]');
    now = await themeOf(page);
    assert.deepEqual([now.theme, now.choice, now.stored], ['light', 'system', null]);
    await page.close();
  });

  it('reads anything but exactly "light" or "dark" as the system, and leaves it stored', async () => {
    for (const value of ['Dark', '', 'system']) {
      const page = await browser.open({ colorScheme: 'dark', storage: { theme: value } });
      await page.waitForSelector('#reductions .red');
      const now = await themeOf(page);
      assert.deepEqual([now.theme, now.choice, now.stored], ['dark', 'system', value], `stored ${JSON.stringify(value)}`);
      await page.close();
    }
  });

  it('works without storage: follows the system, and a choice holds while the page is open', async () => {
    const page = await browser.open({
      colorScheme: 'light',
      setup: () => {
        Object.defineProperty(window, 'localStorage', {
          get() {
            throw new DOMException('refused', 'SecurityError');
          },
        });
      },
    });
    await page.waitForSelector('#reductions .red');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
    await page.click('[data-theme-set="dark"]');
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});
