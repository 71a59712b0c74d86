// The long list on a slow machine: the page's processor is slowed through
// DevTools so that a frame takes longer than a held key's repeat interval.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { settle, startBrowser } from './harness.mjs';

const SLOWDOWN = 6;
const REPEAT_MS = 33; // a held key's repeats, about 30 a second
const HOLD_MS = 2000;
const HOLDS = 3; // the median of three holds counts, as a busy machine's frames vary

const FILES = {};
for (let i = 0; i < 10_005; i += 1) FILES[`/many/Book${String(i).padStart(5, '0')}.xlsx`] = 20_000;

let browser;
before(async () => {
  browser = await startBrowser();
});
after(async () => {
  await browser?.close();
});

async function openSlowed() {
  const page = await browser.open({
    setup: (bridge, files) => {
      bridge.files = files;
    },
    setupArg: FILES,
  });
  await page.waitForSelector('#reductions .red');
  await page.evaluate(() => window.__bridge.emit('drag-drop', { paths: ['/many'] }));
  await page.waitForSelector('#rows .tr');
  await page.focus('#rows');
  const devtools = await page.context().newCDPSession(page);
  await devtools.send('Emulation.setCPUThrottlingRate', { rate: SLOWDOWN });
  return { page, devtools };
}

// Notes, by the wall clock, when the list was seen to move: a scroll event
// comes in the frame after the one that drew the move.
function watchMoves(page) {
  return page.$eval('#rows', (list) => {
    if (!window.__moves) list.addEventListener('scroll', () => window.__moves.push(Date.now()));
    window.__moves = [];
  });
}

// Holds `key` down as the window system repeats it, without waiting for the
// page to take each stroke, then lets go; gives when it let go and how many
// strokes it sent.
async function holdKey(devtools, key, keyCode) {
  const stroke = { key, code: key, windowsVirtualKeyCode: keyCode, nativeVirtualKeyCode: keyCode };
  const sent = [];
  const start = Date.now();
  for (let repeat = 0; Date.now() - start < HOLD_MS; repeat += 1) {
    sent.push(devtools.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', autoRepeat: repeat > 0, ...stroke }));
    await new Promise((resolve) => setTimeout(resolve, REPEAT_MS));
  }
  const released = Date.now();
  sent.push(devtools.send('Input.dispatchKeyEvent', { type: 'keyUp', ...stroke }));
  await Promise.all(sent);
  return { released, strokes: sent.length - 1 };
}

// Waits until the list has not moved for a second, and gives its moves.
async function movesOnceStill(page) {
  let count = -1;
  for (;;) {
    await settle(page, 1000);
    const now = await page.evaluate(() => window.__moves.length);
    if (now === count) break;
    count = now;
  }
  return page.evaluate(() => window.__moves);
}

// Where the list stands, whether the rows held cover its view and whether
// the row at its top is the one for that place.
function listPlace(page) {
  return page.$eval('#rows', (list) => {
    const rows = [...list.querySelectorAll('.tr')];
    const view = list.getBoundingClientRect();
    const top = rows[0]?.getBoundingClientRect();
    const bottom = rows[rows.length - 1]?.getBoundingClientRect();
    const first = rows.find((row) => row.getBoundingClientRect().bottom > view.top);
    return {
      top: list.scrollTop,
      bottom: list.scrollHeight - list.clientHeight,
      page: list.clientHeight - 32,
      covers: rows.length > 0 && top.top <= view.top && bottom.bottom >= view.bottom,
      inPlace: Number(first?.getAttribute('aria-rowindex')) === Math.floor(list.scrollTop / 32) + 1,
    };
  });
}

describe('a held key on a slow machine', () => {
  // Each stroke moves the list by `step` from where the last one left it.
  const keys = [
    { key: 'PageDown', keyCode: 34, fromEnd: false, step: (place) => place.page },
    { key: 'PageUp', keyCode: 33, fromEnd: true, step: (place) => -place.page },
    { key: 'ArrowDown', keyCode: 40, fromEnd: false, step: () => 40 },
  ];
  for (const { key, keyCode, fromEnd, step } of keys) {
    it(`moves the list while ${key} is held and stops it within 250 ms of letting go`, async () => {
      const { page, devtools } = await openSlowed();
      const stops = [];
      for (let hold = 0; hold < HOLDS; hold += 1) {
        await page.$eval('#rows', (list, fromEnd) => (list.scrollTop = fromEnd ? list.scrollHeight : 0), fromEnd);
        await settle(page, 800);
        const start = await listPlace(page);
        await watchMoves(page);
        const { released, strokes } = await holdKey(devtools, key, keyCode);
        const moves = await movesOnceStill(page);
        stops.push(moves[moves.length - 1] - released);
        // A stroke a step, none past the key's strokes; the repeats not drawn
        // when it was let go are dropped.
        const place = await listPlace(page);
        const steps = (place.top - start.top) / step(start);
        assert.ok(Number.isInteger(steps) && steps > 0 && steps <= strokes, `${steps} steps for ${strokes} strokes`);
        assert.deepEqual(place, { ...start, top: place.top, covers: true, inPlace: true });
      }
      const stoppedAfter = stops.sort((a, b) => a - b)[Math.floor(HOLDS / 2)];
      console.log(`${key}: the list stopped ${stops.join(', ')} ms after letting go`);
      assert.ok(stoppedAfter <= 250, `${key}: the list still moved ${stoppedAfter} ms after letting go (median)`);
      assert.deepEqual(page.problems, []);
      await page.close();
    });
  }

  // The window system made the repeats while the key was held, but the page
  // gets them only now, all at once, and the release right after them: the
  // list goes on only by those made lately, not by every stroke it missed.
  it('drops the repeats that waited behind others on their way to the page', async () => {
    const { page, devtools } = await openSlowed();
    await devtools.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    await page.$eval('#rows', (list) => (list.scrollTop = 0));
    await settle(page, 300);
    const start = await listPlace(page);
    const stroke = { key: 'PageDown', code: 'PageDown', windowsVirtualKeyCode: 34, nativeVirtualKeyCode: 34 };
    const pressed = Date.now();
    await devtools.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', timestamp: pressed / 1000, ...stroke });
    await new Promise((resolve) => setTimeout(resolve, HOLD_MS));
    const released = Date.now();
    const late = [];
    for (let made = pressed + 500; made < released; made += REPEAT_MS) {
      late.push(devtools.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', autoRepeat: true, timestamp: made / 1000, ...stroke }));
    }
    late.push(devtools.send('Input.dispatchKeyEvent', { type: 'keyUp', timestamp: released / 1000, ...stroke }));
    await Promise.all(late);
    await settle(page, 500);
    const steps = ((await listPlace(page)).top - start.top) / start.page;
    // The press, and the few repeats made in the last 100 ms or so.
    assert.ok(steps >= 1 && steps <= 5, `${steps} steps for the press and ${late.length - 1} late repeats`);
    await page.close();
  });
});
