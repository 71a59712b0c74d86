// The page's behaviour where the straightforward reading goes wrong: runs
// that overlap additions, files the run could not read, a destination changed
// after a run, old error lines and sizes that changed since queueing.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { calls, isHidden, rowsOf, settle, startBrowser, text, waitForRunEnd } from './harness.mjs';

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

async function openReady(paths = ['/in']) {
  const page = await browser.open({
    setup: (bridge, files) => {
      bridge.files = files;
      bridge.nextFolder = '/out';
    },
    setupArg: FILES,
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
      window.__bridge.stepDelay = 120;
      window.__bridge.nextPick = ['/more/Four.xlsx'];
    });
    await page.click('#run');
    await page.waitForSelector('#rows .rowbar');
    await page.click('#add');
    await page.evaluate(() => window.__bridge.emit('drag-drop', { paths: ['/more'] }));
    await settle(page, 200);
    assert.equal((await calls(page, 'pick')).length, 0);
    assert.equal((await calls(page, 'queue')).length, 1);
    assert.equal(await isHidden(page, '#stop'), false);
    assert.equal(await page.$eval('#run', (b) => b.disabled), true);
    assert.equal(await page.$eval('#clear', (b) => b.disabled), true);
    await waitForRunEnd(page);
    assert.deepEqual((await rowsOf(page)).map((r) => r.name), ['One.xlsx', 'Three.xlsx', 'Two.xlsx']);
    await page.close();
  });

  it('drops a queue reply that arrives after Shrink was pressed', async () => {
    const page = await openReady();
    await page.evaluate(() => {
      window.__bridge.stepDelay = 60;
      window.__bridge.holding.add('queue');
      window.__bridge.emit('drag-drop', { paths: ['/more/Four.xlsx'] });
    });
    await page.click('#run');
    await page.evaluate(() => window.__bridge.release('queue'));
    await settle(page, 200);
    assert.equal(await isHidden(page, '#stop'), false, 'the run still shows Stop');
    assert.equal(await text(page, '#run'), 'Writing…');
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
      window.__bridge.stepDelay = 100;
    });
    await page.click('#choose-out');
    await page.click('#run');
    await page.waitForSelector('#rows .rowbar');
    assert.equal(await text(page, '#skipped'), queueLine, 'the error goes when the next run starts');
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
