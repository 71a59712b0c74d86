// The page's behaviour where the straightforward reading goes wrong: runs
// that overlap additions, files the run could not read, a destination changed
// after a run, old error lines, sizes that changed since queueing, sizes at a
// unit's edge, a Stop that cuts a workbook off and the run after a Stop, the
// narrowest window, and redraws that must neither rebuild the rows nor force
// a layout.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { calls, isHidden, rowsOf, settle, startBrowser, text, waitForRunEnd } from './harness.mjs';

const ARTIFACTS = process.env.KORVANE_ARTIFACTS ?? join(dirname(fileURLToPath(import.meta.url)), '..', '..', '..', '..', 'build', 'artifacts');

const FILES = {
  '/in/One.xlsx': 100_000,
  '/in/Two.xlsx': 200_000,
  '/in/Three.xlsx': 300_000,
  '/in/readme.txt': 10,
  '/more/Four.xlsx': 400_000,
};

let browser;
before(async () => {
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
});

async function openReady(paths = ['/in'], files = FILES) {
  const page = await browser.open({
    setup: (bridge, given) => {
      bridge.files = given;
      bridge.nextFolder = '/out';
    },
    setupArg: files,
  });
  await page.waitForSelector('#reductions .red');
  await page.click('#choose-out');
  if (paths.length > 0) {
    await page.evaluate((dropped) => window.__bridge.emit('drag-drop', { paths: dropped }), paths);
    await page.waitForSelector('#rows .tr');
  }
  return page;
}

describe('adding while a run is going', () => {
  it('ignores a choose or a drop during the run; Stop and the disabled controls stay', async () => {
    const page = await openReady();
    await page.evaluate(() => {
      window.__bridge.paused = true;
      window.__bridge.nextPick = ['/more/Four.xlsx'];
    });
    await page.click('#run');
    await page.waitForSelector('#stop:not([hidden])');
    await page.click('#add');
    await page.evaluate(() => window.__bridge.emit('drag-drop', { paths: ['/more'] }));
    await settle(page, 200);
    assert.equal((await calls(page, 'pick')).length, 0);
    assert.equal((await calls(page, 'queue')).length, 1);
    assert.equal(await isHidden(page, '#stop'), false);
    assert.equal(await page.$eval('#run', (b) => b.disabled), true);
    assert.equal(await page.$eval('#clear', (b) => b.disabled), true);
    await page.evaluate(() => (window.__bridge.paused = false));
    await waitForRunEnd(page);
    assert.deepEqual((await rowsOf(page)).map((r) => r.name), ['One.xlsx', 'Three.xlsx', 'Two.xlsx']);
    await page.close();
  });

  it('drops a queue reply that arrives after Shrink was pressed', async () => {
    const page = await openReady();
    await page.evaluate(() => {
      window.__bridge.paused = true;
      window.__bridge.holding.add('queue');
      window.__bridge.emit('drag-drop', { paths: ['/more/Four.xlsx'] });
    });
    await page.click('#run');
    await page.evaluate(() => window.__bridge.release('queue'));
    await settle(page, 200);
    assert.equal(await isHidden(page, '#stop'), false, 'the run still shows Stop');
    assert.equal(await text(page, '#run'), 'Writing…');
    await page.evaluate(() => (window.__bridge.paused = false));
    await waitForRunEnd(page);
    const rows = await rowsOf(page);
    assert.deepEqual(rows.map((r) => r.name), ['One.xlsx', 'Three.xlsx', 'Two.xlsx']);
    assert.ok(rows.every((r) => r.result.endsWith('smaller')));
    await page.close();
  });

  it('sends each batch of added paths only after the previous reply, with what it added', async () => {
    const page = await openReady([]);
    await page.evaluate(() => {
      window.__bridge.holding.add('queue');
      window.__bridge.emit('drag-drop', { paths: ['/in/One.xlsx'] });
      window.__bridge.emit('drag-drop', { paths: ['/in/Two.xlsx'] });
    });
    await settle(page, 100);
    assert.equal((await calls(page, 'queue')).length, 1);
    await page.evaluate(() => window.__bridge.release('queue'));
    await page.waitForFunction(() => window.__bridge.parked.length === 1);
    assert.deepEqual((await calls(page, 'queue'))[1], { paths: ['/in/One.xlsx', '/in/Two.xlsx'] });
    await page.evaluate(() => window.__bridge.release('queue'));
    await settle(page, 100);
    assert.deepEqual((await rowsOf(page)).map((r) => r.name), ['One.xlsx', 'Two.xlsx']);
    await page.close();
  });
});

describe('after a run', () => {
  it('shows a checked file the run could not read as not written, with its line, and counts it', async () => {
    const page = await openReady();
    await page.evaluate(() => (window.__bridge.unreadableAtRun['/in/Two.xlsx'] = '/in/Two.xlsx: not found'));
    await page.click('#run');
    await waitForRunEnd(page);
    const two = (await rowsOf(page)).find((r) => r.name === 'Two.xlsx');
    assert.deepEqual([two.result, two.resultClass, two.title], ['not written', 'c-save bad', '/in/Two.xlsx: not found']);
    assert.match(await text(page, '#kpi'), /· 2 written, 0 unchanged, 1 not written$/);
    await page.close();
  });

  it('shows the copies in the folder the run wrote to, not one chosen since', async () => {
    const page = await openReady();
    await page.click('#run');
    await waitForRunEnd(page);
    await page.evaluate(() => (window.__bridge.nextFolder = '/elsewhere'));
    await page.click('#choose-out');
    assert.equal(await text(page, '#dest-path'), '/elsewhere');
    await page.click('#open-out');
    await settle(page, 50);
    assert.deepEqual(await calls(page, 'reveal'), [{ path: '/out' }]);
    await page.close();
  });

  it('clears a failed run\'s error when the next run starts, and keeps the queue\'s own lines apart', async () => {
    const page = await openReady(['/in', '/in/readme.txt']);
    const queueLine = '/in/readme.txt: not a workbook (.xlsx, .xlsm, .xltx, .xltm)';
    assert.equal(await text(page, '#skipped'), queueLine);
    await page.evaluate(() => (window.__bridge.nextFolder = '/in'));
    await page.click('#choose-out');
    await page.click('#run');
    await waitForRunEnd(page);
    assert.equal(await text(page, '#skipped'), 'That folder already holds a workbook you queued. Choose a different one.');

    await page.evaluate(() => {
      window.__bridge.nextFolder = '/out';
      window.__bridge.paused = true;
    });
    await page.click('#choose-out');
    await page.click('#run');
    await page.waitForSelector('#stop:not([hidden])');
    assert.equal(await text(page, '#skipped'), queueLine, 'the error goes when the next run starts');
    await page.evaluate(() => (window.__bridge.paused = false));
    await waitForRunEnd(page);
    assert.equal(await text(page, '#skipped'), queueLine);
    await page.close();
  });

  it('takes "% smaller" from the size the run read, not the size seen when queued', async () => {
    const page = await openReady(['/in/One.xlsx']);
    await page.evaluate(() => {
      window.__bridge.sizeAtRun['/in/One.xlsx'] = 50_000;
      window.__bridge.fileOutcome['One.xlsx'] = { outcome: 'shrunk', after: 40_000, savings: [{ slug: 'calc-chain', bytes: 10_000 }] };
    });
    await page.click('#run');
    await waitForRunEnd(page);
    const [row] = await rowsOf(page);
    assert.equal(row.result, '40.0 KB20.0% smaller');
    await page.close();
  });

  it('keeps the reply\'s results when events arrive after it; their savings still count', async () => {
    const page = await openReady(['/in/One.xlsx', '/in/Two.xlsx']);
    await page.evaluate(() => {
      window.__bridge.fileOutcome['Two.xlsx'] = { outcome: 'unchanged' };
    });
    await page.click('#run');
    await waitForRunEnd(page);
    const before = await rowsOf(page);
    await page.evaluate(() => {
      const emit = (payload) => window.__bridge.emit('file-step', { fraction: null, outcome: null, why: null, after_bytes: null, savings: [], ...payload });
      emit({ path: '/in/One.xlsx', fraction: 0.5 });
      emit({ path: '/in/Two.xlsx', outcome: 'shrunk', after_bytes: 1, savings: [{ slug: 'shapes', bytes: 7000 }] });
    });
    await settle(page, 250);
    assert.deepEqual(await rowsOf(page), before);
    const shapes = await page.$eval('#reductions .red[data-slug="shapes"] .amt', (amount) => amount.textContent);
    assert.equal(shapes, '7.0 KB');
    await page.close();
  });

  it('shows a shrunk file of zero bytes without a percentage', async () => {
    const page = await openReady(['/in/One.xlsx']);
    await page.evaluate(() => {
      window.__bridge.sizeAtRun['/in/One.xlsx'] = 0;
      window.__bridge.fileOutcome['One.xlsx'] = { outcome: 'shrunk', after: 0, savings: [] };
    });
    await page.click('#run');
    await waitForRunEnd(page);
    assert.equal((await rowsOf(page))[0].result, '0 B');
    await page.close();
  });

  it('draws an empty bar for a step without a fraction, and failures by their reason only', async () => {
    const page = await openReady(['/in']);
    await page.evaluate(() => {
      window.__bridge.holding.add('run_batch');
    });
    await page.click('#run');
    await page.evaluate(() => {
      const emit = (payload) => window.__bridge.emit('file-step', { fraction: null, outcome: null, why: null, after_bytes: null, savings: [], ...payload });
      emit({ path: '/in/One.xlsx' });
      emit({ path: '/in/Two.xlsx', outcome: 'failed', why: 'other', after_bytes: 200000 });
      emit({ path: '/in/Three.xlsx', outcome: 'failed', why: 'name_taken', after_bytes: 300000 });
    });
    await settle(page, 250);
    const rows = await rowsOf(page);
    assert.deepEqual(
      rows.map((r) => [r.name, r.bar, r.result, r.resultClass]),
      [
        ['One.xlsx', '0%', '', 'c-save'],
        ['Three.xlsx', null, 'another file has this name', 'c-save bad'],
        ['Two.xlsx', null, 'not written', 'c-save bad'],
      ],
    );
    assert.equal(await text(page, '#kpi'), '0 of 3 written');
    await page.close();
  });
});

describe('sizes', () => {
  it('picks the unit after rounding to one decimal, and a size stays on one line', async () => {
    const sizes = [
      ['a', 999_949, '999.9 KB'],
      ['b', 999_950, '1.0 MB'],
      ['c', 999_999, '1.0 MB'],
      ['d', 999_950_000, '1.0 GB'],
      ['e', 999_999_999_999, '1.0 TB'],
      ['f', 999_950_000_000_000, '1000.0 TB'],
      ['g', 12_345_678_900_000_000, '12345.7 TB'],
    ];
    const page = await openReady(['/sizes'], Object.fromEntries(sizes.map(([name, bytes]) => [`/sizes/${name}.xlsx`, bytes])));
    const cells = await page.$$eval('#rows .c-size', (found) =>
      found.map((cell) => ({ text: cell.textContent, height: cell.getBoundingClientRect().height })),
    );
    assert.deepEqual(cells.map((cell) => cell.text), sizes.map(([, , shown]) => shown));
    const line = await page.$eval('#rows .tr', (row) => parseFloat(getComputedStyle(row).fontSize) * 1.5);
    for (const cell of cells) assert.ok(cell.height <= line + 0.5, `${cell.text} takes ${cell.height} px`);
    await page.close();
  });
});

describe('stopping', () => {
  it('shows a workbook that Stop cut off halfway as stopped, and one that failed before the Stop as not written', async () => {
    const page = await openReady();
    await page.evaluate(() => {
      window.__bridge.fileOutcome['One.xlsx'] = { outcome: 'failed', why: 'other', error: 'the archive is damaged' };
      window.__bridge.pauseInFile = '/in/Three.xlsx';
    });
    await page.click('#run');
    await page.waitForFunction(() => document.querySelector('#rows .rowbar i')?.style.width === '25%');
    await settle(page, 200); // the bar's growth ends
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: join(ARTIFACTS, 'page-running.png') });
    await page.click('#stop');
    // Three ends with the stop; the run waits before Two so its event is drawn first.
    await page.evaluate(() => {
      window.__bridge.pauseAfterFiles = 2;
      window.__bridge.paused = false;
    });
    await page.waitForFunction(() => window.__bridge.paused);
    await settle(page, 250);
    let rows = await rowsOf(page);
    assert.deepEqual(rows.map((r) => [r.name, r.result, r.resultClass]), [
      ['One.xlsx', 'not written', 'c-save bad'],
      ['Three.xlsx', 'stopped', 'c-save said'],
      ['Two.xlsx', '', 'c-save'],
    ]);

    await page.evaluate(() => (window.__bridge.paused = false));
    await waitForRunEnd(page);
    rows = await rowsOf(page);
    assert.deepEqual(rows.map((r) => [r.name, r.result, r.resultClass, r.title]), [
      ['One.xlsx', 'not written', 'c-save bad', 'the archive is damaged'],
      ['Three.xlsx', 'stopped', 'c-save said', 'operation cancelled'],
      ['Two.xlsx', 'stopped', 'c-save said', 'not started: the run was stopped'],
    ]);
    assert.match(await text(page, '#kpi'), /· 0 written, 0 unchanged, 3 not written$/);
    await page.screenshot({ path: join(ARTIFACTS, 'page-stopped.png') });
    await page.close();
  });

  it('shows a workbook that failed for its own reason after the Stop as not written', async () => {
    const page = await openReady();
    await page.evaluate(() => {
      window.__bridge.fileOutcome['One.xlsx'] = { outcome: 'failed', why: 'other', error: 'resource limit exceeded: memory', afterStop: true };
      window.__bridge.pauseInFile = '/in/One.xlsx';
    });
    await page.click('#run');
    await page.waitForFunction(() => window.__bridge.paused);
    await page.click('#stop');
    // One ends after the Stop; the run waits before the next file so that
    // One's event is drawn before the reply.
    await page.evaluate(() => {
      window.__bridge.pauseAfterFiles = 1;
      window.__bridge.paused = false;
    });
    await page.waitForFunction(() => window.__bridge.paused);
    await settle(page, 250);
    assert.deepEqual((await rowsOf(page))[0].result, 'not written');

    await page.evaluate(() => (window.__bridge.paused = false));
    await waitForRunEnd(page);
    assert.deepEqual((await rowsOf(page)).map((r) => [r.name, r.result, r.resultClass, r.title]), [
      ['One.xlsx', 'not written', 'c-save bad', 'resource limit exceeded: memory'],
      ['Three.xlsx', 'stopped', 'c-save said', 'not started: the run was stopped'],
      ['Two.xlsx', 'stopped', 'c-save said', 'not started: the run was stopped'],
    ]);
    await page.close();
  });

  // However a stopped run ends, the next one starts with a live Stop, and a
  // failure in it reads as a failure, not as the last run's Stop.
  const stoppedRunEnds = [
    { end: 'replies', failure: null, skipped: '', kpi: /· 0 written, 0 unchanged, 3 not written$/ },
    { end: 'fails', failure: 'the disk is full', skipped: 'the disk is full', kpi: /^3 workbooks · 600\.0 KB$/ },
  ];
  for (const { end, failure, skipped, kpi } of stoppedRunEnds) {
    it(`runs again after a stopped run that ${end}`, async () => {
      const page = await openReady();
      await page.evaluate((text) => {
        window.__bridge.pauseInFile = '/in/One.xlsx';
        window.__bridge.failAtEnd = text;
      }, failure);
      await page.click('#run');
      await page.waitForFunction(() => window.__bridge.paused);
      await page.click('#stop');
      await page.evaluate(() => {
        window.__bridge.pauseInFile = null;
        window.__bridge.paused = false;
      });
      await waitForRunEnd(page);
      assert.deepEqual((await rowsOf(page)).map((r) => [r.name, r.result]), [
        ['One.xlsx', 'stopped'],
        ['Three.xlsx', 'stopped'],
        ['Two.xlsx', 'stopped'],
      ]);
      assert.match(await text(page, '#kpi'), kpi);
      assert.equal(await page.$eval('#skipped', (line) => (line.hidden ? '' : line.textContent)), skipped);
      assert.equal(await isHidden(page, '#stop'), true);

      await page.evaluate(() => {
        window.__bridge.failAtEnd = null;
        window.__bridge.fileOutcome['One.xlsx'] = { outcome: 'failed', why: 'other', error: 'the archive is damaged' };
        window.__bridge.paused = true;
      });
      await page.click('#run');
      await page.waitForSelector('#stop:not([hidden])');
      assert.equal(await text(page, '#stop'), 'Stop');
      assert.equal(await page.$eval('#stop', (b) => b.disabled), false);
      await page.evaluate(() => (window.__bridge.paused = false));
      await waitForRunEnd(page);
      assert.deepEqual((await rowsOf(page)).map((r) => [r.name, r.result, r.resultClass]), [
        ['One.xlsx', 'not written', 'c-save bad'],
        ['Three.xlsx', '180.0 KB40.0% smaller', 'c-save'],
        ['Two.xlsx', '120.0 KB40.0% smaller', 'c-save'],
      ]);
      assert.match(await text(page, '#kpi'), /· 2 written, 0 unchanged, 1 not written$/);
      assert.equal(await isHidden(page, '#skipped'), true);
      assert.equal((await calls(page, 'stop')).length, 1);
      await page.close();
    });
  }
});

describe('the narrowest window', () => {
  it('cuts the summary after a run with an ellipsis on its one line; the strip keeps its height', async () => {
    const page = await openReady();
    await page.setViewportSize({ width: 860, height: 560 });
    // The reply of a long run over ten thousand workbooks, for the three queued here.
    await page.evaluate(() => {
      const plain = window.korvane.invoke;
      const files = ['/in/One.xlsx', '/in/Three.xlsx', '/in/Two.xlsx'].map((path) => ({
        path, outcome: 'shrunk', why: null, before_bytes: 100_000, after_bytes: 60_000,
      }));
      const reply = {
        files, total_before_bytes: 45_612_345_678, total_after_bytes: 33_312_345_678,
        shrunk: 9876, unchanged: 100, failed: 24, elapsed_seconds: 1234.5,
      };
      window.korvane.invoke = (name, args) => (name === 'run_batch' ? Promise.resolve(reply) : plain.call(window.korvane, name, args));
    });
    await page.click('#run');
    await page.waitForFunction(() => document.querySelector('#kpi').textContent.startsWith('saved'));
    await settle(page, 250);
    assert.equal(await text(page, '#kpi'), 'saved 12.3 GB · 45.6 GB → 33.3 GB · 1234.5s · 9876 written, 100 unchanged, 24 not written');
    const look = await page.evaluate(() => {
      const kpi = document.querySelector('#kpi');
      const style = getComputedStyle(kpi);
      return {
        strip: document.querySelector('.strip').getBoundingClientRect().height,
        tableTop: document.querySelector('.table').getBoundingClientRect().top,
        height: kpi.getBoundingClientRect().height,
        line: parseFloat(style.fontSize) * 1.5,
        cut: kpi.scrollWidth > kpi.clientWidth,
        overflow: [style.whiteSpace, style.overflow, style.textOverflow],
      };
    });
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: join(ARTIFACTS, 'page-narrow-done.png') });
    assert.equal(look.strip, 47);
    assert.equal(look.tableTop, 47);
    assert.ok(look.height <= look.line + 0.5, `the summary takes ${look.height} px`);
    assert.equal(look.cut, true, 'the summary is longer than the room it has');
    assert.deepEqual(look.overflow, ['nowrap', 'hidden', 'ellipsis']);
    await page.close();
  });
});

// What the renderer did inside each redraw of the page (its 160 ms timer).
async function redrawsTraced(page, action) {
  const cdp = await page.context().newCDPSession(page);
  const events = [];
  cdp.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  await cdp.send('Tracing.start', { traceConfig: { includedCategories: ['devtools.timeline'] }, transferMode: 'ReportEvents' });
  await action();
  const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const redrawTimers = new Set(
    events.filter((e) => e.name === 'TimerInstall' && e.args?.data?.timeout === 160).map((e) => e.args.data.timerId),
  );
  const fires = events.filter((e) => e.name === 'TimerFire' && e.ph === 'X' && redrawTimers.has(e.args?.data?.timerId));
  return fires.map((fire) => ({
    layouts: events.filter(
      (e) => (e.name === 'Layout' || e.name === 'UpdateLayoutTree') && e.pid === fire.pid && e.tid === fire.tid &&
        e.ts >= fire.ts && e.ts <= fire.ts + fire.dur,
    ).length,
  }));
}

describe('redraws during a run', () => {
  it('keep every row element and force no layout, while the rail reorders', async () => {
    const files = {};
    for (let i = 0; i < 30; i += 1) files[`/many/Book${String(i).padStart(2, '0')}.xlsx`] = 10_000 + i;
    const page = await openReady(['/many'], files);
    await page.evaluate(() => {
      window.firstRows = [...document.querySelectorAll('#rows .tr')];
      window.__bridge.stepDelay = 20;
    });
    const redraws = await redrawsTraced(page, async () => {
      await page.click('#run');
      await waitForRunEnd(page);
    });
    assert.ok(redraws.length >= 5, `${redraws.length} redraws traced`);
    assert.deepEqual(redraws.filter((redraw) => redraw.layouts > 0), [], 'no redraw forces a layout or a style pass');
    const kept = await page.evaluate(() => {
      const now = [...document.querySelectorAll('#rows .tr')];
      return now.length === window.firstRows.length && now.every((row, index) => row === window.firstRows[index]);
    });
    assert.equal(kept, true, 'the rows are the ones built when the files were queued');
    assert.ok((await rowsOf(page)).every((row) => row.result.endsWith('smaller')));
    await settle(page, 700); // the rail's rows end their moves
    mkdirSync(ARTIFACTS, { recursive: true });
    await page.screenshot({ path: join(ARTIFACTS, 'page-done.png') });
    await page.close();
  });
});

describe('the page as served', () => {
  it('runs its scripts under the policy with their hashes and nothing is refused', async () => {
    const page = await openReady();
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
    // An inline script is refused; an inline style applies.
    await page.evaluate(() => {
      const script = document.createElement('script');
      script.textContent = 'window.inlineRan = true';
      document.body.append(script);
    });
    assert.equal(await page.evaluate(() => window.inlineRan), undefined);
    assert.ok(page.problems.some((p) => /Content Security Policy/.test(p)), 'the refusal is reported');
    const others = page.problems.filter((p) => !/inline script|Content Security Policy/.test(p));
    assert.deepEqual(others, []);
    await page.close();
  });
});
