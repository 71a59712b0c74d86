// What the page sides of the list benchmarks share. list_bench.sh puts
// `const FLOW = {...}`, then this file, then the benchmark's own page side
// into one script that the test build runs in the page. Times are wall-clock
// (ms since the epoch), so that the shell scripts can set them against their
// own.
const post = (message) => window.webkit.messageHandlers.korvaneTest.postMessage(JSON.stringify(message));
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
const $ = (selector) => document.querySelector(selector);
const kpi = () => $('#kpi').textContent;
const now = () => performance.timeOrigin + performance.now();
const ROW_HEIGHT = 32;

async function until(condition, what, ms) {
  const end = performance.now() + ms;
  while (!condition()) {
    if (performance.now() > end) throw new Error(`timed out waiting for ${what}: the summary reads "${kpi()}"`);
    await sleep(20);
  }
}

// Resolves on the script's next write to the continue pipe. Take it before
// posting what the script answers, so that a quick answer is not missed.
const asked = () => new Promise((resolve) => window.addEventListener('korvane-test-continue', resolve, { once: true }));

// Posts `what` followed by its JSON details for the script, and waits until
// the script says it is done with it.
async function ask(what, details) {
  const answered = asked();
  post({ kind: 'result', text: `${what} ${JSON.stringify(details)}` });
  await answered;
}

// Where the list is in the page, and how large the page is, from which the
// script finds it on the screen (the web view fills the window below its
// title bar).
function listRect() {
  const rows = $('#rows');
  const box = rows.getBoundingClientRect();
  return {
    left: Math.round(box.left),
    top: Math.round(box.top),
    width: Math.round(rows.clientWidth),
    height: Math.round(box.height),
    innerWidth: window.innerWidth,
    innerHeight: window.innerHeight,
  };
}

// Puts the list at row `row` and lets it settle.
async function placeList(row) {
  $('#rows').scrollTop = row * ROW_HEIGHT;
  await frame();
  await frame();
  await sleep(300);
}

// Until the returned function is called: every firing of a 100 ms timer
// ([due, fired]), every animation frame ([time, where the list stands]),
// every key pressed in the page ([time, key, when the window system made
// it, by the event's time stamp]), every wheel click it got
// ([time]), every mouse button pressed or let go and every move with a
// button held ([time, type, y in the page, when the window system made it])
// and every scroll it did not make itself ([time, where the list
// stands, where the page last put it]): the web view's own. The function
// stops them and gives what they noted.
function record() {
  const firings = [];
  const frames = [];
  const keys = [];
  const wheels = [];
  const mouse = [];
  const ownScrolls = [];
  let on = true;
  const tick = (due) =>
    setTimeout(() => {
      firings.push([due, now()]);
      if (on) tick(now() + 100);
    }, 100);
  tick(now() + 100);
  const rows = $('#rows');
  const paint = () => {
    frames.push([now(), rows.scrollTop]);
    if (on) requestAnimationFrame(paint);
  };
  requestAnimationFrame(paint);
  const onKey = (event) => keys.push([now(), event.key, performance.timeOrigin + event.timeStamp]);
  const onWheel = () => wheels.push(now());
  const onMouse = (event) =>
    (event.type !== 'mousemove' || event.buttons) &&
    mouse.push([now(), event.type, event.clientY, performance.timeOrigin + event.timeStamp]);
  const mouseTypes = ['mousedown', 'mousemove', 'mouseup'];
  // The page's writes of the list's place, seen through an accessor of the
  // list's own in front of the standard one.
  const standard = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollTop');
  let written = null;
  Object.defineProperty(rows, 'scrollTop', {
    configurable: true,
    get() {
      return standard.get.call(this);
    },
    set(top) {
      standard.set.call(this, top);
      written = standard.get.call(this);
    },
  });
  const onScroll = () => {
    const top = standard.get.call(rows);
    if (written === null || Math.abs(top - written) >= 1) ownScrolls.push([now(), top, written]);
  };
  document.addEventListener('keydown', onKey, { capture: true });
  document.addEventListener('wheel', onWheel, { capture: true, passive: true });
  for (const type of mouseTypes) document.addEventListener(type, onMouse, { capture: true, passive: true });
  rows.addEventListener('scroll', onScroll, { passive: true });
  return () => {
    on = false;
    document.removeEventListener('keydown', onKey, { capture: true });
    document.removeEventListener('wheel', onWheel, { capture: true, passive: true });
    for (const type of mouseTypes) document.removeEventListener(type, onMouse, { capture: true, passive: true });
    rows.removeEventListener('scroll', onScroll, { passive: true });
    delete rows.scrollTop;
    return { firings, frames, keys, wheels, mouse, ownScrolls };
  };
}

// Waits for the rail and tells the script the page is ready; then waits for
// the COUNT dropped files' rows and chooses the destination.
async function queueAndChoose() {
  await until(() => document.querySelectorAll('#reductions .red').length === 10, 'the rail', 30000);
  post({ kind: 'result', text: 'ready' });
  await until(() => kpi().startsWith(`${FLOW.count} workbooks`), 'the dropped rows', 300000);
  $('#choose-out').click();
  await until(() => $('#dest-path').textContent === FLOW.out, 'the destination', 30000);
}

async function stopRun() {
  $('#stop').click();
  await until(() => kpi().startsWith('saved '), 'the stopped run to end', 600000);
}

// Runs `flow` and reports what it gives, or its failure; then closes the window.
async function runBench(flow) {
  try {
    post({ kind: 'result', text: JSON.stringify(await flow()) });
  } catch (error) {
    post({ kind: 'result', text: JSON.stringify({ error: String((error && error.stack) || error) }) });
  }
  post({ kind: 'close' });
}
