// The user's flows through the page, against the stand-in bridge.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { calls, isHidden, railOf, rowsOf, settle, startBrowser, text, waitForRunEnd } from './harness.mjs';
import { decodePng } from './png-stats.mjs';

const FILES = {
  '/work/a/Budget.xlsx': 1_500_000,
  '/work/a/Plan.xlsm': 999,
  '/work/a/notes.txt': 10,
  '/work/b/Budget.xlsx': 2_000,
  '/work/b/Sales.xlsx': 250_000,
};

function withFiles(bridge, files) {
  bridge.files = files;
  bridge.nextFolder = '/out';
}

let browser;
before(async () => {
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
});

async function openWith(files = FILES) {
  const page = await browser.open({ setup: withFiles, setupArg: files });
  await page.waitForSelector('#reductions .red');
  return page;
}

async function drop(page, paths) {
  await page.evaluate((dropped) => window.__bridge.emit('drag-drop', { paths: dropped }), paths);
  await settle(page, 100);
}

describe('start', () => {
  it('shows the empty panel, the rail in risk order and a disabled Shrink', async () => {
    const page = await openWith();
    assert.equal(await isHidden(page, '#empty'), false);
    assert.equal(await isHidden(page, '#thead'), true);
    assert.equal(await isHidden(page, '#stop'), true);
    assert.equal(await isHidden(page, '#open-out'), true);
    assert.equal(await isHidden(page, '#skipped'), true);
    assert.equal(await page.$eval('#clear', (b) => b.disabled), true);
    assert.equal(await page.$eval('#run', (b) => b.disabled), true);
    assert.equal(await text(page, '#run'), 'Shrink');
    assert.equal(await text(page, '#kpi'), '');
    assert.equal(await text(page, '#dest-path'), 'no folder chosen');
    assert.equal(await page.$eval('#dest', (d) => d.classList.contains('wants')), true);

    const rail = await railOf(page);
    assert.deepEqual(
      rail.map((row) => row.slug),
      ['calc-chain', 'conditional-formats', 'used-range', 'shapes', 'empty-strings',
        'defined-names', 'external-links', 'used-range-aggressive', 'pivot-cache-records', 'data-model'],
    );
    assert.deepEqual(rail.map((row) => row.colour), [...Array(5).fill('green'), ...Array(5).fill('yellow')]);
    assert.ok(rail.every((row) => row.on && !row.dim && row.amount === ''));
    assert.equal(rail[0].name, 'Calculation cache');

    // Every icon drawn, with its size and stroke.
    const icons = await page.$$eval('[data-icon]', (holders) =>
      holders.map((h) => {
        const svg = h.querySelector('svg');
        return [h.dataset.icon, svg.getAttribute('width'), svg.getAttribute('stroke-width'), svg.children.length > 0];
      }),
    );
    assert.deepEqual(icons, [
      ['folder-plus', '19', '1.6', true],
      ['reset-x', '19', '1.6', true],
      ['monitor', '14', '1.6', true],
      ['sun', '14', '1.6', true],
      ['moon', '14', '1.6', true],
      ['file-plus', '34', '1.5', true],
    ]);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('replaces the page with the reason when the start fails', async () => {
    const page = await browser.open({
      setup: (bridge) => {
        window.korvane.invoke = () => Promise.reject('no catalogue here');
      },
    });
    await page.waitForFunction(() => document.body.textContent.startsWith('Could not start'));
    assert.equal(await page.evaluate(() => document.body.textContent), 'Could not start: no catalogue here');
    await page.close();
  });
});

describe('adding workbooks', () => {
  it('adds what the chooser returns, from the add button and from the drop target', async () => {
    const page = await openWith();
    await page.evaluate(() => (window.__bridge.nextPick = []));
    await page.click('#add');
    await settle(page, 100);
    assert.equal((await calls(page, 'queue')).length, 0, 'a cancelled chooser queues nothing');

    await page.evaluate(() => (window.__bridge.nextPick = ['/work/b/Sales.xlsx']));
    await page.click('#add-big');
    await settle(page, 100);
    assert.deepEqual(await calls(page, 'queue'), [{ paths: ['/work/b/Sales.xlsx'] }]);
    assert.equal((await calls(page, 'pick')).length, 2, 'the big button reaches the drop target once');

    const rows = await rowsOf(page);
    assert.deepEqual(rows.map((r) => [r.name, r.from, r.size, r.checked]), [['Sales.xlsx', null, '250.0 KB', true]]);
    assert.equal(await text(page, '#kpi'), '1 workbook · 250.0 KB');
    assert.equal(await text(page, '#run'), 'Shrink 1 workbook');
    assert.equal(await page.$eval('#run', (b) => b.disabled), true, 'no destination yet');
    assert.equal(await isHidden(page, '#empty'), true);
    assert.equal(await page.$eval('#clear', (b) => b.disabled), false);

    await page.evaluate(() => (window.__bridge.nextPick = ['/work/a/Plan.xlsm']));
    await page.click('#add');
    await settle(page, 100);
    assert.deepEqual((await calls(page, 'queue'))[1], { paths: ['/work/b/Sales.xlsx', '/work/a/Plan.xlsm'] });
    assert.equal(await text(page, '#kpi'), '2 workbooks · 251.0 KB');
    await page.close();
  });

  it('drops: duplicates once, a non-workbook on the skipped line, a name collision unchecked and marked', async () => {
    const page = await openWith();
    await page.evaluate(() => window.__bridge.emit('drag-enter', {}));
    assert.equal(await page.evaluate(() => document.body.classList.contains('dragging')), true);
    await page.evaluate(() => window.__bridge.emit('drag-leave', {}));
    assert.equal(await page.evaluate(() => document.body.classList.contains('dragging')), false);

    await page.evaluate(() => window.__bridge.emit('drag-enter', {}));
    await drop(page, ['/work/a', '/work/a/Budget.xlsx', '/work/b/Budget.xlsx']);
    assert.equal(await page.evaluate(() => document.body.classList.contains('dragging')), false);
    await drop(page, ['/work/a/notes.txt', '/work/a/Plan.xlsm']);

    const rows = await rowsOf(page);
    assert.deepEqual(
      rows.map((r) => [r.name, r.from, r.checked, r.result, r.resultClass]),
      [
        ['Budget.xlsx', 'a', true, '', 'c-save'],
        ['Plan.xlsm', 'a', true, '', 'c-save'],
        ['Budget.xlsx', 'b', false, 'another file has this name', 'c-save bad'],
      ],
    );
    assert.equal(await isHidden(page, '.thead .c-from'), false, 'two folders: the From column shows');
    assert.equal(await text(page, '#skipped'), '/work/a/notes.txt: not a workbook (.xlsx, .xlsm, .xltx, .xltm)');
    assert.equal(await text(page, '#kpi'), '2 of 3 queued · 1.5 MB');

    // The colliding row cannot be checked, by its row or by the header box.
    await page.click('#rows .tr:nth-child(3)');
    await page.click('#check-all');
    let after = await rowsOf(page);
    assert.deepEqual(after.map((r) => r.checked), [false, false, false]);
    await page.click('#check-all');
    after = await rowsOf(page);
    assert.deepEqual(after.map((r) => r.checked), [true, true, false]);
    assert.equal(await page.$eval('#check-all', (c) => c.className), 'cb on');

    // A drop without a path list, or of nothing, changes nothing.
    const before = (await calls(page, 'queue')).length;
    await page.evaluate(() => window.__bridge.emit('drag-drop', {}));
    await drop(page, []);
    assert.equal((await calls(page, 'queue')).length, before);
    await page.close();
  });

  it('shows outside text as text, never as markup', async () => {
    const evil = '/work/x/<img src=x onerror="window.pwned=1">.xlsx';
    const page = await openWith({ [evil]: 5 });
    await drop(page, [evil, '/work/x/<b>bold</b>']);
    assert.equal((await rowsOf(page))[0].name, '<img src=x onerror="window.pwned=1">.xlsx');
    assert.equal(await page.$$eval('#rows img, #skipped b', (found) => found.length), 0);
    assert.equal(await text(page, '#skipped'), '/work/x/<b>bold</b>: not found');
    assert.equal(await page.evaluate(() => window.pwned), undefined);
    await page.close();
  });

  it('shows names and folders with their white space as it is', async () => {
    const files = { '/work/f g/a b.xlsx': 5, '/work/f  g/a  b.xlsx': 5, '/work/f  g/a\tb.xlsx': 5 };
    const page = await openWith(files);
    await page.evaluate(() => (window.__bridge.nextFolder = '/out  two'));
    await page.click('#choose-out');
    await drop(page, Object.keys(files));
    // The drawn width of each text: white space folded into one space
    // would draw "a  b" as wide as "a b".
    const widths = await page.$$eval('#rows .c-name, #rows .c-from, #dest-path', (cells) =>
      Object.fromEntries(cells.map((cell) => {
        const range = document.createRange();
        range.selectNodeContents(cell);
        return [`${cell.textContent}`, Math.round(range.getBoundingClientRect().width)];
      })));
    const shown = JSON.stringify(widths);
    assert.ok(widths['a  b.xlsx'] > widths['a b.xlsx'], shown);
    assert.ok(widths['a\tb.xlsx'] > widths['a b.xlsx'], shown);
    assert.ok(widths['f  g'] > widths['f g'], shown);
    assert.equal(await page.$eval('#dest-path', (path) => getComputedStyle(path).whiteSpace), 'pre');
    await page.close();
  });

  it('shows three problem lines as a count, the first two and an ellipsis', async () => {
    const page = await openWith();
    await drop(page, ['/nope/1', '/nope/2', '/nope/3']);
    assert.equal(await text(page, '#skipped'), '3 paths were skipped: /nope/1: not found; /nope/2: not found…');
    await drop(page, ['/nope/4']);
    assert.equal(await text(page, '#skipped'), '/nope/4: not found');
    await page.close();
  });
});

describe('running', () => {
  it('chooses a destination, runs with bars, then shows results, and shows the copies', async () => {
    const page = await openWith();
    await page.evaluate(() => (window.__bridge.nextFolder = null));
    await page.click('#choose-out');
    await settle(page, 50);
    assert.equal(await text(page, '#dest-path'), 'no folder chosen', 'a cancelled chooser keeps no folder');
    await page.evaluate(() => (window.__bridge.nextFolder = '/out'));
    await page.click('#choose-out');
    await settle(page, 50);
    assert.equal(await text(page, '#dest-path'), '/out');
    assert.equal(await page.$eval('#dest', (d) => d.classList.contains('wants')), false);
    assert.deepEqual((await calls(page, 'dialog:open'))[0], { directory: true, multiple: false });

    await drop(page, ['/work/b']);
    await page.evaluate(() => {
      window.__bridge.paused = true;
      window.__bridge.fileOutcome['Budget.xlsx'] = { outcome: 'unchanged', reason: 'already as small as this engine can make it' };
    });
    assert.equal(await text(page, '#run'), 'Shrink 2 workbooks');
    await page.click('#run');

    // During the run: bars, the summary of files written, Stop, a busy button.
    await page.waitForFunction(() => document.querySelector('#rows .rowbar i')?.style.width === '25%');
    assert.equal(await text(page, '#run'), 'Writing…');
    assert.equal(await page.$eval('#run', (b) => b.disabled), true);
    assert.equal(await page.$eval('#clear', (b) => b.disabled), true);
    assert.equal(await isHidden(page, '#stop'), false);
    assert.equal(await text(page, '#stop'), 'Stop');
    assert.equal(await text(page, '#kpi'), '0 of 2 written');
    await page.evaluate(() => (window.__bridge.paused = false));

    await waitForRunEnd(page);
    const rows = await rowsOf(page);
    assert.deepEqual(
      rows.map((r) => [r.name, r.result, r.resultClass, r.title]),
      [
        ['Budget.xlsx', 'already smallest', 'c-save said', 'already as small as this engine can make it'],
        ['Sales.xlsx', '150.0 KB40.0% smaller', 'c-save', ''],
      ],
    );
    assert.match(await text(page, '#kpi'), /^saved 100\.0 KB · 252\.0 KB → 152\.0 KB · \d+\.\ds · 1 written, 1 unchanged$/);
    assert.equal(await page.$eval('#kpi b', (b) => b.className), 'good');
    assert.equal(await isHidden(page, '#stop'), true);
    assert.equal(await isHidden(page, '#open-out'), false);
    assert.equal(await text(page, '#run'), 'Shrink 2 workbooks');

    const [sent] = await calls(page, 'run_batch');
    assert.deepEqual(sent.paths, ['/work/b/Budget.xlsx', '/work/b/Sales.xlsx']);
    assert.equal(sent.output, '/out');
    assert.equal(sent.minSavingPercent, 0);

    await page.click('#open-out');
    await settle(page, 50);
    assert.deepEqual(await calls(page, 'reveal'), [{ path: '/out' }]);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('stops a run of forty files: waiting files read stopped and are counted', async () => {
    const files = {};
    for (let i = 0; i < 40; i += 1) files[`/many/Book${String(i).padStart(2, '0')}.xlsx`] = 10_000 + i;
    const page = await openWith(files);
    await page.click('#choose-out');
    await drop(page, ['/many']);
    await page.evaluate(() => {
      window.__bridge.stepDelay = 1;
      window.__bridge.pauseAfterFiles = 3;
    });
    await page.click('#run');
    await page.waitForFunction(() => document.querySelector('#kpi').textContent === '3 of 40 written');
    await page.click('#stop');
    assert.equal(await text(page, '#stop'), 'Stopping…');
    assert.equal(await page.$eval('#stop', (b) => b.disabled), true);
    await page.evaluate(() => (window.__bridge.paused = false));
    await waitForRunEnd(page);

    const rows = await rowsOf(page);
    const stopped = rows.filter((r) => r.result === 'stopped');
    const written = rows.filter((r) => r.result.endsWith('smaller'));
    assert.equal(written.length, 3);
    assert.equal(stopped.length, 37);
    assert.ok(stopped.every((r) => r.resultClass === 'c-save said' && r.title === 'not started: the run was stopped'));
    assert.match(await text(page, '#kpi'), new RegExp(`${written.length} written, 0 unchanged, ${stopped.length} not written$`));
    assert.equal((await calls(page, 'stop')).length, 1);
    await page.close();
  });

  it('shows a refused destination on the skipped line and lets the user run again', async () => {
    const page = await openWith();
    await page.evaluate(() => (window.__bridge.nextFolder = '/work/b'));
    await page.click('#choose-out');
    await drop(page, ['/work/b/Sales.xlsx']);
    await page.click('#run');
    await waitForRunEnd(page);
    assert.equal(await text(page, '#skipped'), 'That folder already holds a workbook you queued. Choose a different one.');
    assert.equal(await page.$eval('#run', (b) => b.disabled), false);
    assert.equal(await isHidden(page, '#open-out'), true);
    assert.equal(await isHidden(page, '#stop'), true);
    await page.close();
  });

  it('runs again into the same folder: the copies already there are not written again', async () => {
    const page = await openWith();
    await page.click('#choose-out');
    await drop(page, ['/work/b/Sales.xlsx']);
    await page.click('#run');
    await waitForRunEnd(page);
    await page.click('#run');
    await waitForRunEnd(page);
    const [row] = await rowsOf(page);
    assert.equal(row.result, 'already in that folder');
    assert.equal(row.resultClass, 'c-save said');
    assert.match(row.title, /is already there\. Nothing was overwritten\./);
    assert.match(await text(page, '#kpi'), /^saved 0 B · 250\.0 KB → 250\.0 KB · \d+\.\ds · 0 written, 0 unchanged, 1 not written$/);
    assert.equal(await isHidden(page, '#open-out'), true, 'nothing shrunk: no copies to show');
    await page.close();
  });

  it('checks rows: the summary, the run button and the header box follow; unchecked rows are left out', async () => {
    const page = await openWith();
    await page.click('#choose-out');
    await drop(page, ['/work/a']);
    await page.click('#rows .tr:nth-child(1)');
    let rows = await rowsOf(page);
    assert.deepEqual(rows.map((r) => [r.checked, r.out, r.result]), [[false, true, 'left out'], [true, false, '']]);
    assert.equal(await text(page, '#kpi'), '1 of 2 queued · 1.5 MB');
    assert.equal(await text(page, '#run'), 'Shrink 1 workbook');
    assert.equal(await page.$eval('#check-all', (c) => c.className), 'cb');

    await page.click('#run');
    await waitForRunEnd(page);
    assert.deepEqual((await calls(page, 'run_batch'))[0].paths, ['/work/a/Plan.xlsm']);
    rows = await rowsOf(page);
    assert.equal(rows[0].result, 'left out');
    assert.equal(rows[1].result, '599 B40.0% smaller');

    await page.click('#check-all');
    assert.equal(await page.$eval('#check-all', (c) => c.className), 'cb on');
    await page.click('#check-all');
    assert.equal(await text(page, '#run'), 'Shrink');
    assert.equal(await page.$eval('#run', (b) => b.disabled), true);
    await page.close();
  });

  it('clears the queue but keeps the destination and the switches', async () => {
    const page = await openWith();
    await page.click('#choose-out');
    await page.click('#reductions .red[data-slug="shapes"]');
    await drop(page, ['/work/a', '/nope']);
    await page.click('#run');
    await waitForRunEnd(page);
    await page.click('#clear');
    assert.equal((await rowsOf(page)).length, 0);
    assert.equal(await isHidden(page, '#empty'), false);
    assert.equal(await isHidden(page, '#thead'), true);
    assert.equal(await isHidden(page, '#skipped'), true);
    assert.equal(await isHidden(page, '#open-out'), true);
    assert.equal(await text(page, '#kpi'), '');
    assert.equal(await text(page, '#dest-path'), '/out');
    assert.equal((await railOf(page)).find((r) => r.slug === 'shapes').on, false);
    assert.equal(await page.$eval('#clear', (b) => b.disabled), true);
    await page.close();
  });
});

describe('a long queue', () => {
  const HUGE = {};
  for (let i = 0; i < 10_000; i += 1) HUGE[`/huge/Book${String(i).padStart(5, '0')}.xlsx`] = 10_000;
  const LONG = {};
  const names = [];
  for (let i = 0; i < 200; i += 1) {
    const name = `Book${String(i).padStart(3, '0')}.xlsx`;
    names.push(name);
    LONG[`/long/${name}`] = 10_000 + i;
  }

  // Scrolls the list so that queue row `index` is in view and gives what it shows.
  async function rowAt(page, index) {
    return page.$eval('#rows', async (list, at) => {
      list.scrollTop = at * 32 - 64;
      for (let i = 0; i < 2; i += 1) await new Promise((resolve) => requestAnimationFrame(resolve));
      const row = [...list.querySelectorAll('.tr')].find((held) => held.querySelector('.c-name').textContent === `Book${String(at).padStart(3, '0')}.xlsx`);
      if (!row) return null;
      const box = row.getBoundingClientRect();
      const view = list.getBoundingClientRect();
      return {
        visible: box.top >= view.top && box.bottom <= view.bottom,
        result: row.querySelector('.c-save').textContent,
        bar: row.querySelector('.rowbar i')?.style.width ?? null,
        out: row.classList.contains('out'),
      };
    }, index);
  }

  // The rows held, as a screen reader reads them, and whether they cover
  // the view, as the next frame draws them: a move asked for before is made
  // by then.
  function heldRows(page) {
    return page.$eval('#rows', async (list) => {
      await new Promise((resolve) => requestAnimationFrame(resolve));
      const rows = [...list.querySelectorAll('.tr')];
      const view = list.getBoundingClientRect();
      const boxes = rows.map((row) => row.getBoundingClientRect());
      return {
        role: list.getAttribute('role'),
        rowCount: list.getAttribute('aria-rowcount'),
        rows: rows.map((row) => ({
          role: row.getAttribute('role'),
          index: Number(row.getAttribute('aria-rowindex')),
          name: row.querySelector('.c-name').textContent,
          cells: [...row.children].map((cell) => cell.getAttribute('role')),
        })),
        covers: rows.length > 0 && boxes[0].top <= view.top && boxes[boxes.length - 1].bottom >= view.bottom,
      };
    });
  }

  it('tells a screen reader where each held row stands, and holds the rows of the view the wheel and keys move to', async () => {
    const page = await openWith(LONG);
    await drop(page, ['/long']);
    await page.$eval('#rows', (list) => (list.scrollTop = 120 * 32));
    await settle(page, 50);
    let held = await heldRows(page);
    assert.deepEqual([held.role, held.rowCount], ['table', '200']);
    assert.ok(held.rows.some((row) => row.index === 121), JSON.stringify(held.rows.map((row) => row.index)));
    for (const row of held.rows) {
      assert.equal(row.role, 'row');
      assert.equal(row.name, names[row.index - 1]);
      assert.deepEqual(row.cells, ['cell', 'cell', 'cell', 'cell']);
    }

    // Each move is read in the frame that draws it: the rows must be there
    // before it is drawn.
    await page.click('#rows .tr');
    for (const key of ['End', 'Home', 'PageDown', 'PageDown', 'ArrowUp']) {
      await page.keyboard.press(key);
      held = await heldRows(page);
      assert.ok(held.covers, `after ${key}: ${JSON.stringify(held.rows.map((row) => row.index))}`);
    }
    assert.equal(await page.$eval('#rows', (list) => list.scrollTop), 2 * (await page.$eval('#rows', (list) => list.clientHeight - 32)) - 40);
    await page.keyboard.press('Home');
    await page.mouse.move(300, 300);
    for (const delta of [3000, 900, -1500]) {
      await page.mouse.wheel(0, delta);
      held = await heldRows(page);
      assert.ok(held.covers, `after a wheel of ${delta}: ${JSON.stringify(held.rows.map((row) => row.index))}`);
    }
    assert.equal(await page.$eval('#rows', (list) => list.scrollTop), 2400);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  // Each move of the list: how many times the page scrolled it, the rows it
  // added and took out, and those that came into the held stretch or left
  // it, how far it moved, whether the rows held cover the view once the page
  // has drawn a frame, and how many it holds above and below the view.
  async function moveOf(page, move) {
    await page.$eval('#rows', (list) => {
      const before = [...list.querySelectorAll('.tr')].map((row) => Number(row.getAttribute('aria-rowindex')));
      const seen = { scrolls: 0, added: 0, removed: 0, from: list.scrollTop, before };
      window.__move = seen;
      const rows = (nodes) => [...nodes].filter((node) => node.classList?.contains('tr')).length;
      window.__watch?.disconnect();
      window.__watch = new MutationObserver((records) => {
        for (const record of records) {
          seen.added += rows(record.addedNodes);
          seen.removed += rows(record.removedNodes);
        }
      });
      window.__watch.observe(list, { childList: true, subtree: true });
      const scrollTop = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollTop');
      Object.defineProperty(list, 'scrollTop', {
        configurable: true,
        get: () => scrollTop.get.call(list),
        set: (value) => {
          seen.scrolls += 1;
          scrollTop.set.call(list, value);
        },
      });
    });
    await move(page);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    const held = await heldRows(page);
    const { before, ...seen } = await page.$eval('#rows', (list) => {
      delete list.scrollTop;
      return { ...window.__move, moved: list.scrollTop - window.__move.from };
    });
    const after = held.rows.map((row) => row.index);
    const firstInView = Math.floor((seen.from + seen.moved) / 32) + 1;
    const inView = await page.$eval('#rows', (list) => Math.ceil(list.parentElement.clientHeight / 32) + 1);
    return {
      ...seen,
      entered: after.filter((index) => !before.includes(index)).length,
      left: before.filter((index) => !after.includes(index)).length,
      covers: held.covers,
      held: after.length,
      above: firstInView - Math.min(...after),
      below: Math.max(...after) - (firstInView + inView - 1),
    };
  }

  it('moves the list once a frame, changing only the rows that come into the held stretch or leave it', async () => {
    const page = await openWith(HUGE);
    await drop(page, ['/huge']);
    await page.$eval('#rows', (list) => (list.scrollTop = 5000 * 32));
    await settle(page, 300);
    await page.click('#rows .tr');
    const wheelClicks = (count, deltaY) => (page) =>
      page.$eval(
        '#rows',
        (list, [count, deltaY]) => {
          // All before the next frame, as a flick reaches a busy page.
          for (let i = 0; i < count; i += 1) list.dispatchEvent(new WheelEvent('wheel', { deltaY, bubbles: true, cancelable: true }));
        },
        [count, deltaY],
      );
    const key = (name) => (page) => page.keyboard.press(name);
    // Strokes as 'Key' (pressed), '+Key' (repeated) or '^Key' (let go).
    const keysAtOnce = (...strokes) => (page) =>
      page.$eval(
        '#rows',
        (list, strokes) => {
          // All before the next frame, as a held key's repeats reach a busy page.
          for (const stroke of strokes) {
            const key = stroke.replace(/^[+^]/, '');
            const type = stroke.startsWith('^') ? 'keyup' : 'keydown';
            list.dispatchEvent(new KeyboardEvent(type, { key, code: key, repeat: stroke.startsWith('+'), bubbles: true, cancelable: true }));
          }
        },
        strokes,
      );
    const pause = (page) => settle(page, 300);
    const bottom = await page.$eval('#rows', (list) => list.scrollHeight - list.clientHeight);
    const inView = await page.$eval('#rows', (list) => Math.ceil(list.parentElement.clientHeight / 32) + 1);
    // Rows held above and below the view: two views around it for the
    // wheel, more ahead of a fast flick, none while keys move it.
    const around = 2 * inView;
    const ahead = 'more than two views';
    const moves = [
      { what: 'a wheel click after a pause', move: wheelClicks(1, 100), moved: 100, above: around, below: around },
      { what: 'a flick of twenty wheel clicks down', move: wheelClicks(20, 100), moved: 2000, above: around, below: ahead },
      { what: 'a flick of twenty wheel clicks up', move: wheelClicks(20, -100), moved: -2000, above: ahead, below: around },
      { what: 'a wheel click down after a pause', before: pause, move: wheelClicks(1, 100), moved: 100, above: around, below: around },
      { what: 'Page Down', move: key('PageDown'), above: 0, below: 0 },
      { what: 'the arrow up', move: key('ArrowUp'), moved: -40, above: 0, below: 0 },
      // Each key moves from where the one before left the list, in order.
      { what: 'End, then the arrow up', move: keysAtOnce('End', '^End', 'ArrowDown', '^ArrowDown', 'ArrowUp', '^ArrowUp'), at: bottom - 40, above: 0, below: 0 },
      { what: 'Page Down, Home, then the arrow down', move: keysAtOnce('PageDown', '^PageDown', 'Home', '^Home', 'ArrowDown', '^ArrowDown'), at: 40, above: 0, below: 0 },
      // Letting go drops the repeats not made yet, never a key pressed. A key
      // that comes down again before it is let go repeats, marked or not.
      { what: 'the arrow down held, let go before a frame', move: keysAtOnce('ArrowDown', '+ArrowDown', '+ArrowDown', '^ArrowDown'), moved: 40, above: 0, below: 0 },
      { what: 'the arrow down held, its repeats unmarked', move: keysAtOnce('ArrowDown', 'ArrowDown', 'ArrowDown', '^ArrowDown'), moved: 40, above: 0, below: 0 },
      { what: 'the arrow down pressed twice before a frame', move: keysAtOnce('ArrowDown', '^ArrowDown', 'ArrowDown', '^ArrowDown'), moved: 80, above: 0, below: 0 },
    ];
    for (const { what, before, move, moved, at, above, below } of moves) {
      await before?.(page);
      const seen = await moveOf(page, move);
      const detail = `${what}: ${JSON.stringify(seen)}`;
      assert.ok(seen.covers, `${what}: the rows held do not cover the view`);
      if (moved !== undefined) assert.equal(seen.moved, moved, what);
      if (at !== undefined) assert.equal(seen.from + seen.moved, at, what);
      assert.equal(seen.scrolls, 1, `${what}: the list was scrolled ${seen.scrolls} times`);
      assert.ok(seen.added === seen.entered && seen.removed === seen.left, detail);
      // Near an end of the queue the rows held shift away from it.
      const top = seen.from + seen.moved;
      const far = Math.min(top, bottom - top) > 6 * inView * 32;
      for (const [name, wanted] of [['above', above], ['below', below]]) {
        if (wanted === ahead) assert.ok(seen[name] > around, detail);
        else if (far) assert.equal(seen[name], wanted, detail);
      }
    }
    // Once the keys rest, the rows around the view are held again.
    await settle(page, 800);
    const rested = await heldRows(page);
    assert.equal(rested.rows.length, 5 * inView);
    assert.ok(rested.covers);
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('holds more rows ahead of the list while it goes fast on its own, and turns them round when it turns', async () => {
    const page = await openWith(HUGE);
    await drop(page, ['/huge']);
    await page.$eval('#rows', (list) => (list.scrollTop = 5000 * 32));
    await settle(page, 300);
    // The scroll bar dragged fast down, then up, a step a frame: fast
    // however long a frame takes.
    const seen = await page.$eval('#rows', async (list) => {
      const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
      const inView = Math.ceil(list.parentElement.clientHeight / 32) + 1;
      const steps = [];
      for (const step of [1500, 1500, 1500, 1500, -1500, -1500, -1500, -1500]) {
        await frame();
        list.scrollTop += step;
        await frame();
        const view = list.getBoundingClientRect();
        const rows = [...list.querySelectorAll('.tr')];
        const indexes = rows.map((row) => Number(row.getAttribute('aria-rowindex')));
        const first = Math.floor(list.scrollTop / 32) + 1;
        steps.push({
          step,
          covers: rows[0].getBoundingClientRect().top <= view.top && rows[rows.length - 1].getBoundingClientRect().bottom >= view.bottom,
          above: (first - Math.min(...indexes)) / inView,
          below: (Math.max(...indexes) - (first + inView - 1)) / inView,
        });
      }
      return steps;
    });
    for (const [at, { step, covers, above, below }] of seen.entries()) {
      const [ahead, behind] = step > 0 ? [below, above] : [above, below];
      const detail = `step ${at}: ${JSON.stringify(seen[at])}`;
      assert.ok(covers, detail);
      assert.ok(ahead > 2 && ahead <= 5 && behind === 2, detail);
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  it('holds rows only near the view, and scrolls to every row with its own result', async () => {
    const page = await openWith(LONG);
    await page.evaluate(() => {
      window.__bridge.stepDelay = 0;
      window.__bridge.fileOutcome['Book150.xlsx'] = { outcome: 'unchanged' };
      window.__bridge.pauseInFile = '/long/Book120.xlsx';
    });
    await page.click('#choose-out');
    await drop(page, ['/long']);
    const held = await page.$$eval('#rows .tr', (rows) => rows.length);
    const inView = await page.$eval('#rows', (list) => Math.ceil(list.parentElement.clientHeight / 32) + 1);
    assert.ok(held > 0 && held <= 5 * inView && held < 200, `${held} rows held, ${inView} in view`);
    assert.equal(await page.$eval('#rows', (list) => list.scrollHeight), 200 * 32);
    // A taller window shows more rows: they are held as soon as it grows.
    await page.setViewportSize({ width: 1160, height: 1600 });
    await settle(page, 50);
    const cover = await page.$eval('#rows', (list) => ({ held: list.querySelectorAll('.tr').length * 32, shown: list.clientHeight }));
    assert.ok(cover.shown > 1400 && cover.held >= cover.shown, JSON.stringify(cover));
    await page.setViewportSize({ width: 1160, height: 700 });

    await page.click('#run');
    await page.waitForFunction(() => window.__bridge.paused);
    await settle(page, 250);
    assert.deepEqual(await rowAt(page, 120), { visible: true, result: '', bar: '25%', out: false });
    assert.equal((await rowAt(page, 119)).result, '6.1 KB40.0% smaller'); // the new size and its share, before the reply
    assert.deepEqual(await rowAt(page, 121), { visible: true, result: '', bar: null, out: false });
    assert.equal(await text(page, '#kpi'), '120 of 200 written');

    await page.evaluate(() => {
      window.__bridge.pauseInFile = null;
      window.__bridge.paused = false;
    });
    await waitForRunEnd(page);
    const rows = await rowsOf(page);
    assert.deepEqual(rows.map((row) => row.name), names);
    assert.equal(rows[150].result, 'already smallest');
    assert.ok(rows.every((row, index) => index === 150 || / smaller$/.test(row.result)), JSON.stringify(rows.slice(0, 3)));

    // A click on a row scrolled into view checks out that row's file.
    await rowAt(page, 190);
    await page.click('#rows .tr:has(.c-name:text-is("Book190.xlsx"))');
    await settle(page, 50);
    assert.equal((await rowAt(page, 190)).out, true);
    assert.equal(await text(page, '#run'), 'Shrink 199 workbooks');
    assert.deepEqual(page.problems, []);
    await page.close();
  });

  // What the first frame after a queue reply shows: where the list stands,
  // whether the rows held cover its view, and the place in the queue of the
  // row at its top.
  function firstFrameAfterQueue(page, paths) {
    return page.$eval(
      '#rows',
      (list, dropped) =>
        new Promise((resolve) => {
          const count = list.getAttribute('aria-rowcount');
          const watch = new MutationObserver(() => {
            if (list.getAttribute('aria-rowcount') === count) return;
            watch.disconnect();
            requestAnimationFrame(() => {
              const view = list.getBoundingClientRect();
              const rows = [...list.querySelectorAll('.tr')].map((row) => ({ index: Number(row.getAttribute('aria-rowindex')), box: row.getBoundingClientRect() }));
              const atTop = rows.find((row) => row.box.bottom > view.top);
              resolve({
                top: list.scrollTop,
                covers: rows.length > 0 && rows[0].box.top <= view.top && rows[rows.length - 1].box.bottom >= view.bottom,
                topIndex: atTop?.index ?? null,
              });
            });
          });
          watch.observe(list, { attributes: true });
          window.__bridge.emit('drag-drop', { paths: dropped });
        }),
      paths,
    );
  }

  it('starts a queue added after Clear at the top, wherever the cleared list stood', async () => {
    const page = await openWith(HUGE);
    await drop(page, ['/huge']);
    const places = [
      { what: 'the end', scroll: (list) => (list.scrollTop = list.scrollHeight) },
      { what: 'the middle', scroll: (list) => (list.scrollTop = 97 * 32) },
      { what: 'the top', scroll: (list) => (list.scrollTop = 0) },
    ];
    for (const { what, scroll } of places) {
      await page.$eval('#rows', scroll);
      await settle(page, 50);
      await page.click('#clear');
      const shown = await firstFrameAfterQueue(page, ['/huge']);
      assert.deepEqual(shown, { top: 0, covers: true, topIndex: 1 }, `cleared at ${what}`);
      await settle(page, 100);
      assert.equal(await text(page, '#kpi'), '10000 workbooks · 100.0 MB');
    }
    assert.deepEqual(page.problems, []);
    await page.close();
  });
});

describe('keyboard focus', () => {
  // Where the focused element's outline reaches, and the first box that cuts
  // it off: a scrolling or clipping ancestor (by its inner box) or the window.
  function focusRing(page) {
    return page.evaluate(() => {
      const focused = document.activeElement;
      const style = getComputedStyle(focused);
      const width = style.outlineStyle === 'none' ? 0 : parseFloat(style.outlineWidth);
      const reach = width + parseFloat(style.outlineOffset);
      const box = focused.getBoundingClientRect();
      const ring = { left: box.left - reach, top: box.top - reach, right: box.right + reach, bottom: box.bottom + reach };
      const inside = (clip) => ring.left >= clip.left && ring.top >= clip.top && ring.right <= clip.right && ring.bottom <= clip.bottom;
      let clippedBy = inside({ left: 0, top: 0, right: innerWidth, bottom: innerHeight }) ? null : 'the window';
      for (let up = focused.parentElement; up && !clippedBy; up = up.parentElement) {
        const overflow = getComputedStyle(up);
        if (overflow.overflowX === 'visible' && overflow.overflowY === 'visible') continue;
        const outer = up.getBoundingClientRect();
        const left = outer.left + up.clientLeft;
        const top = outer.top + up.clientTop;
        if (!inside({ left, top, right: left + up.clientWidth, bottom: top + up.clientHeight })) clippedBy = up.className || up.id;
      }
      return { stop: focused.id || focused.dataset.themeSet || focused.tagName, width, colour: style.outlineColor, clippedBy };
    });
  }

  // Tabs until the focus comes round again; each stop's ring as it shows,
  // in page order from the first button. The focus never leaves the page.
  async function tabStops(page) {
    const stops = [];
    for (let tab = 0; tab < 30; tab += 1) {
      await page.keyboard.press('Tab');
      const ring = await focusRing(page);
      if (ring.stop === stops[0]?.stop) break;
      assert.notEqual(ring.stop, 'BODY', `the focus left the controls after ${stops.map((s) => s.stop)}`);
      stops.push(ring);
    }
    const first = stops.findIndex((ring) => ring.stop === 'add');
    return [...stops.slice(first), ...stops.slice(0, first)];
  }

  const focused = (page) => page.evaluate(() => ({
    stop: document.activeElement.id || document.activeElement.dataset.themeSet || document.activeElement.tagName,
    ring: document.activeElement.matches(':focus-visible'),
  }));

  // Presses `key` until the focus is on `id`; how many presses it took.
  async function pressUntil(page, key, id, most = 20) {
    for (let press = 1; press <= most; press += 1) {
      await page.keyboard.press(key);
      if ((await focused(page)).stop === id) return press;
    }
    throw new Error(`${key} never reached #${id}; the focus is on ${(await focused(page)).stop}`);
  }

  it('rings every control and the list, unclipped, in both themes; an empty list takes no focus', async () => {
    for (const colorScheme of ['light', 'dark']) {
      const page = await browser.open({ colorScheme, setup: withFiles, setupArg: FILES });
      await page.waitForSelector('#reductions .red');
      const empty = await tabStops(page);
      assert.deepEqual(empty.map((ring) => ring.stop), ['add', 'system', 'light', 'dark', 'add-big', 'choose-out'], colorScheme);
      await page.click('#choose-out');
      await drop(page, ['/work/a', '/work/b']);
      const queued = await tabStops(page);
      assert.deepEqual(queued.map((ring) => ring.stop), ['add', 'clear', 'system', 'light', 'dark', 'rows', 'choose-out', 'run'], colorScheme);
      const paper = await page.$eval('body', (body) => getComputedStyle(body).backgroundColor);
      for (const ring of [...empty, ...queued]) {
        assert.ok(ring.width >= 2 && ring.colour !== paper, `${colorScheme}: ${JSON.stringify(ring)}`);
        assert.equal(ring.clippedBy, null, `${colorScheme}: the ring of ${ring.stop} is cut off`);
      }
      await page.close();
    }
  });

  it('wraps Tab and Shift+Tab at either end of the page', async () => {
    const page = await browser.open({ setup: withFiles, setupArg: FILES });
    await page.waitForSelector('#reductions .red');
    await page.click('#choose-out');
    await drop(page, ['/work/a']);
    await page.evaluate(() => document.activeElement.blur());
    await page.keyboard.press('Shift+Tab'); // from nothing to the last control
    assert.deepEqual(await focused(page), { stop: 'run', ring: true });
    await page.keyboard.press('Tab');
    assert.deepEqual(await focused(page), { stop: 'add', ring: true });
    await page.keyboard.press('Shift+Tab');
    assert.deepEqual(await focused(page), { stop: 'run', ring: true });
    await page.close();
  });

  // Enter on Shrink disables it, Enter on Stop disables Stop, the run's end
  // hides Stop: each time the focus goes on to a control, never to nothing,
  // and Stop and Show copies are a few keys away.
  it('hands the focus on when its control is disabled or hidden; Stop and Show copies by keys', async () => {
    const page = await browser.open({ setup: withFiles, setupArg: FILES });
    await page.waitForSelector('#reductions .red');
    await page.click('#choose-out');
    await drop(page, ['/work/b']);
    await page.evaluate(() => {
      window.__bridge.pauseAfterFiles = 1; // Budget is written, Sales waits
    });
    await pressUntil(page, 'Shift+Tab', 'run');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.__bridge.paused);
    assert.deepEqual(await focused(page), { stop: 'stop', ring: true });
    await page.keyboard.press('Enter');
    assert.equal(await text(page, '#stop'), 'Stopping…');
    assert.deepEqual(await focused(page), { stop: 'add', ring: true });
    await page.evaluate(() => (window.__bridge.paused = false));
    await waitForRunEnd(page);
    assert.deepEqual(await focused(page), { stop: 'add', ring: true });
    assert.equal(await pressUntil(page, 'Tab', 'open-out'), 2); // past Clear
    await page.keyboard.press('Enter');
    assert.deepEqual(await calls(page, 'reveal'), [{ path: '/out' }]);

    // A run that ends with the focus on Stop hands it to Show copies. The
    // run waits after its first file, so that a slow machine still finds
    // the focus on Stop before the run ends.
    await pressUntil(page, 'Shift+Tab', 'run');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.__bridge.paused);
    assert.deepEqual(await focused(page), { stop: 'stop', ring: true });
    await page.evaluate(() => (window.__bridge.paused = false));
    await waitForRunEnd(page);
    assert.deepEqual(await focused(page), { stop: 'open-out', ring: true });

    // Enter on Clear empties the queue and disables Clear: Add takes the focus.
    await pressUntil(page, 'Shift+Tab', 'clear');
    await page.keyboard.press('Enter');
    assert.deepEqual(await focused(page), { stop: 'add', ring: true });
    await page.close();
  });

  // The theme buttons stand 1 px apart: the ring of the one before the
  // chosen one reaches over the chosen one's background.
  it('draws the ring of a theme button whole beside the chosen one', async () => {
    const page = await browser.open({ setup: withFiles, setupArg: FILES });
    await page.waitForSelector('#reductions .red');
    await page.click('[data-theme-set="light"]');
    await pressUntil(page, 'Tab', 'system');
    const edge = await page.$eval('[data-theme-set="system"]', (button) => {
      const box = button.getBoundingClientRect();
      const style = getComputedStyle(button);
      const middle = parseFloat(style.outlineOffset) + parseFloat(style.outlineWidth) / 2;
      // The straight part of the edge, clear of the rounded corners.
      const corner = parseFloat(style.borderTopRightRadius) + parseFloat(style.outlineOffset);
      return { x: Math.floor(box.right + middle), top: Math.ceil(box.top + corner), bottom: Math.floor(box.bottom - corner), colour: style.outlineColor };
    });
    assert.ok(edge.bottom > edge.top, JSON.stringify(edge));
    const shot = decodePng(await page.screenshot({ clip: { x: edge.x, y: edge.top, width: 1, height: edge.bottom - edge.top } }));
    const ring = edge.colour.match(/\d+/g).map(Number);
    const offRing = [];
    for (let y = 0; y < shot.height; y += 1) {
      const pixel = shot.rgb(0, y);
      if (pixel.some((value, index) => Math.abs(value - ring[index]) > 40)) offRing.push(pixel);
    }
    assert.deepEqual(offRing, [], `the right edge of the ring is covered (${edge.colour})`);
    await page.close();
  });
});
