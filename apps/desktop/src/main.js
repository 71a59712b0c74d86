// The page script: keeps the client state, talks to the native side through
// the window shell's script interface, and redraws the window from the state
// after every change. Outside text (paths, file names, error texts) is only
// ever set as text, never parsed as markup.
import { ICONS } from './icons.js';

// ---- The window shell's script interface ----

// Everything that depends on the shell's own names stays in this block.
const shell = {
  api() {
    const api = window.korvane;
    if (!api || typeof api.invoke !== 'function' || typeof api.listen !== 'function') {
      throw new Error('the window shell is not there');
    }
    return api;
  },
  call(command, args = {}) {
    return shell.api().invoke(command, args);
  },
  listen(event, handler) {
    return shell.api().listen(event, handler);
  },
  // The dialog facility's folder chooser: a path text, or nothing when cancelled.
  chooseFolder() {
    return shell.api().invoke('dialog:open', { directory: true, multiple: false });
  },
  events: { dragEnter: 'drag-enter', dragLeave: 'drag-leave', drop: 'drag-drop' },
};

function errorText(error) {
  if (typeof error === 'string') return error;
  if (error && typeof error.message === 'string') return error.message;
  return String(error);
}

// ---- Phases ----

// Where the page stands. While a run is on (RUNNING or STOPPING) the queue,
// the checks and the switches stay as the run took them.
const PHASE = Object.freeze({
  EMPTY: 'empty', // nothing queued yet, or the queue was cleared
  READY: 'ready', // a queue reply came in, or the last run failed
  RUNNING: 'running',
  STOPPING: 'stopping', // Stop was pressed; the run goes on to its reply
  DONE: 'done', // the last run replied
});

const IDLE = Object.freeze([PHASE.EMPTY, PHASE.READY, PHASE.DONE]);
const RUN_ON = Object.freeze([PHASE.RUNNING, PHASE.STOPPING]);

// Every change of phase: the phases an event is taken in and where it leads.
// In any other phase the event is ignored. Nothing queued means nothing is
// checked, so a run never starts from EMPTY.
const PHASE_CHANGES = Object.freeze({
  cleared: { from: IDLE, to: PHASE.EMPTY },
  queued: { from: IDLE, to: PHASE.READY },
  started: { from: [PHASE.READY, PHASE.DONE], to: PHASE.RUNNING },
  stopPressed: { from: [PHASE.RUNNING], to: PHASE.STOPPING },
  replied: { from: RUN_ON, to: PHASE.DONE },
  failed: { from: RUN_ON, to: PHASE.READY },
});

// The one place the phase changes; says whether the event was taken.
function changePhase(event) {
  const { from, to } = PHASE_CHANGES[event];
  if (!from.includes(state.phase)) return false;
  state.phase = to;
  return true;
}

function isRunning() {
  return RUN_ON.includes(state.phase);
}

// ---- State ----

const REDRAW_DELAY_MS = 160;
const MOVE_TRANSITION = 'transform 620ms cubic-bezier(0.22, 0.68, 0.24, 1)';

const state = {
  files: [], // QueuedFile entries, in the native side's order
  checked: new Set(), // paths a run will write; never a colliding file
  on: new Set(), // slugs of the switched-on reductions, in insertion order
  catalog: [],
  results: new Map(), // path -> row result
  savings: new Map(), // path -> Map(slug -> bytes) for each file written
  skipped: [], // the last queue reply's problem lines
  runError: null, // the last failed run's error text, kept apart from `skipped`
  output: null, // the destination folder chosen now
  phase: PHASE.EMPTY, // changed only by `changePhase`
  report: null, // the last successful run's reply
  reportOutput: null, // the folder that run wrote into
  notRead: 0, // checked files the last run could not read (no entry in its reply)
};

let runCount = 0; // raised when a run starts; a queue reply from before it is stale
let queueTail = Promise.resolve(); // each batch of added paths waits for the previous reply
let redrawPending = null;
let movesInFrame = []; // the wheel's and the keys' moves of the list asked since the last frame, in order
const keysDown = new Set(); // the keys moving the list that are down, by their place on the keyboard
// The shortest wait seen of a key between the window system making it and
// the page getting it, by the events' time stamps. They may count from
// another origin than the page's clock, so a key's wait counts from this.
let promptestKeyWait = Infinity;
let railSignature = '';

let el = null;

// ---- Small functions ----

function byId(id) {
  const element = document.getElementById(id);
  if (!element) throw new Error(`Missing #${id}`);
  return element;
}

function make(tag, className, text) {
  const element = document.createElement(tag);
  if (className) element.className = className;
  if (text !== undefined) element.textContent = text;
  return element;
}

function checkedFiles() {
  return state.files.filter((file) => state.checked.has(file.path));
}

function checkable() {
  return state.files.filter((file) => !file.collides);
}

function human(bytes) {
  if (bytes < 1000) return `${bytes} B`;
  const units = ['KB', 'MB', 'GB', 'TB'];
  let value = bytes / 1000;
  let unit = 0;
  // The unit follows the value as written: 999,950 bytes round to 1000.0 KB,
  // which reads as 1.0 MB.
  while (Number(value.toFixed(1)) >= 1000 && unit < units.length - 1) {
    value /= 1000;
    unit += 1;
  }
  return `${value.toFixed(1)} ${units[unit]}`;
}

function percent(part, whole) {
  if (!whole) return '';
  return `${((part / whole) * 100).toFixed(1)}%`;
}

// ---- Icons ----

const SVG_NS = 'http://www.w3.org/2000/svg';

function drawIcons() {
  for (const holder of document.querySelectorAll('[data-icon]')) {
    const size = holder.dataset.size || '19';
    const svg = document.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('width', size);
    svg.setAttribute('height', size);
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('fill', 'none');
    svg.setAttribute('stroke', 'currentColor');
    svg.setAttribute('stroke-width', holder.dataset.stroke || '1.6');
    svg.setAttribute('stroke-linecap', 'round');
    svg.setAttribute('stroke-linejoin', 'round');
    // The page's own icon table, never outside text.
    svg.innerHTML = ICONS[holder.dataset.icon] ?? '';
    holder.replaceChildren(svg);
  }
}

// ---- Actions ----

function addPaths(paths) {
  const fresh = Array.isArray(paths) ? paths.filter((path) => typeof path === 'string') : [];
  // Additions during a run are ignored: the run's rows stay as they are.
  if (fresh.length === 0 || isRunning()) return queueTail;
  const runsWhenAdded = runCount;
  const stale = () => isRunning() || runCount !== runsWhenAdded;
  queueTail = queueTail.then(async () => {
    if (stale()) return;
    let reply;
    try {
      reply = await shell.call('queue', { paths: [...state.files.map((file) => file.path), ...fresh] });
    } catch {
      return;
    }
    // Shrink was pressed while the reply was on its way: the run's queue stands.
    if (stale() || !reply || !Array.isArray(reply.files)) return;
    changePhase('queued');
    state.files = reply.files;
    state.skipped = Array.isArray(reply.skipped) ? reply.skipped : [];
    state.runError = null;
    state.checked = new Set(state.files.filter((file) => !file.collides).map((file) => file.path));
    state.results.clear();
    state.savings.clear();
    state.report = null;
    state.notRead = 0;
    render();
  });
  return queueTail;
}

async function pickAndAdd() {
  if (isRunning()) return;
  let paths;
  try {
    paths = await shell.call('pick');
  } catch {
    return;
  }
  await addPaths(paths);
}

function clearQueue() {
  if (!changePhase('cleared')) return;
  state.files = [];
  state.checked.clear();
  state.results.clear();
  state.savings.clear();
  state.skipped = [];
  state.runError = null;
  state.report = null;
  state.notRead = 0;
  railSignature = '';
  render();
}

async function chooseOutput() {
  let chosen = null;
  try {
    chosen = await shell.chooseFolder();
  } catch {
    chosen = null;
  }
  if (typeof chosen === 'string' && chosen !== '') state.output = chosen;
  render();
}

function runDisabled() {
  return isRunning() || state.checked.size === 0 || !state.output;
}

// A checked file that the run could not read has no entry in the reply; its
// line in `unreadable` names it.
function unreadableLine(report, path) {
  const lines = Array.isArray(report.unreadable) ? report.unreadable : [];
  return lines.find((line) => typeof line === 'string' && line.startsWith(`${path}: `)) ?? '';
}

function takeReport(report, sentPaths) {
  state.report = report;
  const answered = new Set();
  for (const entry of Array.isArray(report.files) ? report.files : []) {
    answered.add(entry.path);
    let detail = '';
    if (typeof entry.error === 'string') detail = entry.error;
    else if (typeof entry.reason === 'string') detail = entry.reason;
    state.results.set(entry.path, {
      outcome: entry.outcome,
      why: entry.why ?? null,
      after_bytes: entry.after_bytes,
      before_bytes: entry.before_bytes,
      detail,
    });
  }
  const missing = sentPaths.filter((path) => !answered.has(path));
  for (const path of missing) {
    state.results.set(path, { outcome: 'failed', why: 'other', detail: unreadableLine(report, path) });
  }
  state.notRead = missing.length;
}

// run() and stop() change only the state; the page follows through render.
async function run() {
  if (runDisabled() || !startRun()) return;
  const paths = checkedFiles().map((file) => file.path);
  const output = state.output;
  render();
  try {
    const report = await shell.call('run_batch', {
      paths,
      output,
      transforms: [...state.on],
      minSavingPercent: 0,
    });
    endRun(report ?? {}, paths, output);
  } catch (error) {
    failRun(error);
  }
  render();
}

// A run starts clean: nothing of the last run's results, error or Stop stays.
function startRun() {
  if (!changePhase('started')) return false;
  runCount += 1;
  state.runError = null;
  state.results.clear();
  state.savings.clear();
  return true;
}

function endRun(report, sentPaths, output) {
  takeReport(report, sentPaths);
  state.reportOutput = output;
  changePhase('replied');
}

function failRun(error) {
  state.runError = errorText(error);
  changePhase('failed');
}

function stop() {
  if (!changePhase('stopPressed')) return;
  render();
  shell.call('stop').catch(() => {});
}

function showCopies() {
  if (!state.reportOutput) return;
  shell.call('reveal', { path: state.reportOutput }).catch(() => {});
}

function toggleAll() {
  if (isRunning()) return;
  const eligible = checkable();
  if (state.checked.size === eligible.length) state.checked.clear();
  else state.checked = new Set(eligible.map((file) => file.path));
  render();
}

function toggleRow(file) {
  if (isRunning() || file.collides) return;
  if (state.checked.has(file.path)) state.checked.delete(file.path);
  else state.checked.add(file.path);
  render();
}

function onFileStep(payload) {
  if (!payload || typeof payload.path !== 'string') return;
  const path = payload.path;
  // An event that comes after the run's reply only adds what a file took out:
  // the reply's result for it stands.
  const late = !isRunning();
  if (late && (!payload.outcome || state.savings.has(path))) return;
  if (payload.outcome) {
    if (Array.isArray(payload.savings) && payload.savings.length > 0) {
      state.savings.set(path, new Map(payload.savings.map((saving) => [saving.slug, saving.bytes])));
    } else if (payload.outcome === 'shrunk') {
      state.savings.set(path, new Map());
    }
    if (!late) {
      state.results.set(path, {
        outcome: payload.outcome,
        after_bytes: payload.after_bytes,
        why: payload.why,
      });
    }
  } else {
    state.results.set(path, { fraction: payload.fraction ?? null });
  }
  redrawSoon();
}

function redrawSoon() {
  if (redrawPending !== null) return;
  redrawPending = setTimeout(() => {
    redrawPending = null;
    render();
  }, REDRAW_DELAY_MS);
}

function dropPaths(payload) {
  document.body.classList.remove('dragging');
  addPaths(payload && Array.isArray(payload.paths) ? payload.paths : []);
}

// ---- Keyboard focus ----
//
// The window is the whole application: Tab and Shift+Tab go round its
// controls and wrap at either end, as in any native window, instead of
// leaving the page for a browser frame that this window does not have. A
// control that is disabled or hidden while it holds the focus hands it on,
// so the keyboard is never left holding nothing.

// Whoever holds the focus when a control loses it: the first of these that
// can take it, else the next control in page order, else the first.
const FOCUS_HEIRS = {
  run: ['stop'], // Shrink starts a run: Stop is what the keyboard wants next
  stop: ['open-out', 'run', 'add'],
  clear: ['add'],
  'open-out': ['run', 'add'],
  'add-big': ['rows'],
  rows: ['add-big', 'add'],
};

let keyboardLast = false; // whether the last input was a key rather than the pointer

function canTakeFocus(element) {
  return element.isConnected && !element.disabled && element.tabIndex >= 0 && !element.closest('[hidden]');
}

// The controls the keyboard stops at, in page order.
function focusStops() {
  return [...document.querySelectorAll('button, [tabindex]')].filter(canTakeFocus);
}

function focusOn(element) {
  // A ring only when the keyboard moved the focus, as :focus-visible does.
  element.focus({ focusVisible: keyboardLast });
}

// Shift+Tab reaches the page of this web view with the key "Unidentified"
// (X turns it into ISO_Left_Tab): the key's place tells it.
function isTab(event) {
  return event.key === 'Tab' || event.code === 'Tab';
}

function onTabKey(event) {
  if (!isTab(event) || event.altKey || event.ctrlKey || event.metaKey) return;
  const stops = focusStops();
  if (stops.length === 0) return;
  event.preventDefault();
  const at = stops.indexOf(document.activeElement);
  let next;
  if (event.shiftKey) next = at <= 0 ? stops.length - 1 : at - 1;
  else next = at < 0 || at === stops.length - 1 ? 0 : at + 1;
  focusOn(stops[next]);
}

// After a redraw: when the control that held the focus can no longer take
// it, its heir gets it.
function handOnFocus(holder) {
  if (!(holder instanceof HTMLElement) || holder === document.body || canTakeFocus(holder)) return;
  const heirs = (FOCUS_HEIRS[holder.id] ?? []).map((id) => document.getElementById(id)).filter(Boolean);
  let heir = heirs.find(canTakeFocus);
  if (!heir) {
    const stops = focusStops();
    heir = stops.find((stop) => holder.compareDocumentPosition(stop) & Node.DOCUMENT_POSITION_FOLLOWING) ?? stops[0];
  }
  if (heir) focusOn(heir);
}

function trackInput() {
  document.addEventListener('keydown', () => (keyboardLast = true), { capture: true });
  document.addEventListener('pointerdown', () => (keyboardLast = false), { capture: true });
  document.addEventListener('keydown', onTabKey);
}

// ---- Rendering ----
//
// A redraw changes only what differs from what is on screen: the rows, the
// rail's rows and the summary stay in the document and are updated in place.
// It reads no layout after it has written: the rail's one look at positions
// comes first, and a bar or a rail row that has to start a transition gets its
// end value two frames later instead of by forcing a layout.

function setText(element, text) {
  if (element.textContent !== text) element.textContent = text;
}

function setClass(element, className) {
  if (element.className !== className) element.className = className;
}

function setHidden(element, hidden) {
  if (element.hidden !== hidden) element.hidden = hidden;
}

function setDisabled(element, disabled) {
  if (element.disabled !== disabled) element.disabled = disabled;
}

// Runs `step` at the second frame from now: the first frame draws the start
// of a transition, so a value set in the second one moves from there.
const nextFrameSteps = [];
let framesPending = false;

function afterNextFrame(step) {
  nextFrameSteps.push(step);
  if (framesPending) return;
  framesPending = true;
  requestAnimationFrame(() =>
    requestAnimationFrame(() => {
      framesPending = false;
      for (const pending of nextFrameSteps.splice(0)) pending();
    }),
  );
}

function render() {
  const focusHolder = document.activeElement;
  // Reads first: the rail notes where its rows are, and the list where it
  // is scrolled, before anything changes.
  const railPlan = planReductions();
  const rowWindow = readRowWindow();

  const running = isRunning();
  const queued = state.files.length;

  setDisabled(el.clear, queued === 0 || running);
  renderStop(running);
  setHidden(el.openOut, !(state.phase === PHASE.DONE && state.reportOutput && state.report && state.report.shrunk > 0));

  renderSummary();
  renderReductions(railPlan);
  renderRows(rowWindow);

  el.dest.classList.toggle('wants', !state.output);
  setText(el.destPath, state.output ?? 'no folder chosen');

  const writing = state.checked.size;
  setDisabled(el.run, runDisabled());
  if (running) setText(el.run, 'Writing…');
  else if (writing === 0) setText(el.run, 'Shrink');
  else setText(el.run, `Shrink ${writing} ${writing === 1 ? 'workbook' : 'workbooks'}`);

  setClass(el.checkAll, state.checked.size === checkable().length ? 'cb on' : 'cb');

  renderSkipped();
  handOnFocus(focusHolder);
}

// Stop is drawn only while shown: between runs it stays hidden as the last
// run left it, and the next run draws it afresh.
function renderStop(running) {
  setHidden(el.stop, !running);
  if (!running) return;
  const stopping = state.phase === PHASE.STOPPING;
  setDisabled(el.stop, stopping);
  setText(el.stop, stopping ? 'Stopping…' : 'Stop');
}

let summaryKey = null;

function renderSummary() {
  const parts = []; // [text, bold, class]
  const report = state.report;
  const queued = state.files.length;
  const writing = state.checked.size;

  if (isRunning()) {
    parts.push([`${state.savings.size} of ${writing} written`, true]);
  } else if (state.phase === PHASE.DONE && report) {
    const before = report.total_before_bytes;
    const after = report.total_after_bytes;
    const failed = (report.failed ?? 0) + state.notRead;
    const counts = [`${report.shrunk} written`, `${report.unchanged} unchanged`];
    if (failed > 0) counts.push(`${failed} not written`);
    parts.push(['saved ', false]);
    parts.push([human(Math.max(0, before - after)), true, 'good']);
    parts.push([` · ${human(before)} → ${human(after)} · ${Number(report.elapsed_seconds).toFixed(1)}s · ${counts.join(', ')}`, false]);
  } else if (queued > 0) {
    if (writing === queued) parts.push([queued === 1 ? '1 workbook' : `${queued} workbooks`, true]);
    else parts.push([`${writing} of ${queued} queued`, true]);
    const totalBytes = state.files.reduce((sum, file) => sum + (file.bytes ?? 0), 0);
    parts.push([` · ${human(totalBytes)}`, false]);
  }
  const key = JSON.stringify(parts);
  if (key === summaryKey) return;
  summaryKey = key;
  el.kpi.replaceChildren(
    ...parts.map(([text, bold, className]) => (bold ? make('b', className, text) : document.createTextNode(text))),
  );
}

function saidOf(file, result) {
  if (file.collides) return { text: 'another file has this name', tone: 'bad' };
  if (!result) return state.checked.has(file.path) ? null : { text: 'left out', tone: 'said' };
  if (result.outcome === 'unchanged') return { text: 'already smallest', tone: 'said' };
  if (result.outcome !== 'failed') return null;
  switch (result.why) {
    case 'destination_taken':
      return { text: 'already in that folder', tone: 'said' };
    case 'name_taken':
      return { text: 'another file has this name', tone: 'bad' };
    case 'stopped':
      return { text: 'stopped', tone: 'said' };
    default:
      return { text: 'not written', tone: 'bad' };
  }
}

// The list holds rows only for the files in or near the view: the cost of a
// redraw, a scroll or a run's event does not grow with the length of the
// queue. The held rows stand in one box in the list, whose padding above
// and below stands in for the rows not held, so the list scrolls and sizes
// as if it held them all. A move changes only the rows that come into the
// held stretch or leave it, and the box's padding, its own: the rows that
// stay are not touched, so they are neither styled nor laid out again. It
// is a table to a screen reader, the box a group of its rows; each held
// row tells where it stands in the whole queue.
//
// The web view scrolls on its own, ahead of the page's script: a wheel burst
// or a jump to the end would show the list where no rows are held yet. So
// the wheel and the scrolling keys move the list from here, and the rows
// for the new place are held in the frame that shows it, all the clicks and
// keys since the last frame as one move (a flick sends many in a frame, a
// held key repeats faster than a busy page draws). What still scrolls on
// its own (the scroll bar, a touchpad's glide, and the wheel itself while
// the page is busy: the web view then stops waiting for the page) finds
// rows held for two views above and below, and, while the list moves fast,
// more ahead of it: as far as it goes at that speed while the page may be
// busy, up to five views.
//
// Keys never scroll the list on their own, so while they move it only the
// rows in view are held: a frame then makes a view's rows at most, and a
// held key's frames keep up with a busy page. The rows around come back
// once the keys have rested a while.
// A row's height, its border included, as the stylesheet sets it.
const ROW_HEIGHT = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--row-height'));
// A wheel burst of a quarter second, while the page was busy with a
// delivery of events, outran one view held on each side.
const VIEWS_AROUND = 2;
// Longer than a held key's wait before it repeats, so the rows around come
// back only once the key is let go.
const AROUND_AFTER_KEYS_MS = 600;
// How long the page may be too busy to follow a move the web view makes on
// its own, and the most views held ahead of a move.
const AHEAD_MS = 400;
const MOST_VIEWS_AHEAD = 5;
// Moves further apart than this are not one flick: the first move after a
// pause counts as spread over this long.
const FLICK_GAP_MS = 200;
// How far the wheel's line and the arrow keys move the list.
const LINE_STEP = 40;
// A held key's repeat that reached the page this much later than the
// promptest key waited behind others: it was made while the page, or the
// window system before it, was behind. It is dropped, since the release
// comes after every repeat made before it: so once the key is let go, the
// list moves for at most this long. Most window systems repeat a key every
// 30 to 50 ms.
const STALE_REPEAT_MS = 100;
// No key waits this long: a stamp this much later than the promptest
// counts from a clock that jumped (the X server's, in milliseconds on 32
// bits, starts again every 49.7 days), and the promptest starts from it.
const KEY_CLOCK_JUMP_MS = 60_000;

// One queued file's row as it stands in the document, and what it shows now,
// so that a redraw writes only what changed.
let rowViews = new Map(); // path -> view, for the rows held
const viewOfRow = new WeakMap(); // row element -> view
let drawnFiles = null; // the `files` list the rows were laid out for
let drawnShowFrom = false;
let heldRange = { first: 0, end: 0 }; // the indexes of the files whose rows are held
let heldRows = []; // their rows, in queue order
let heldBox = null; // the box in the list that holds them
let heldAround = VIEWS_AROUND; // the views held above and below the one in view
let heldAhead = 0; // pixels the list would go at its last speed while the page is busy: down when above 0
let lastMove = { top: 0, at: -Infinity }; // where the list stood after its last move, and when
let aroundTimer = null; // brings the rows around back after the keys' moves
let movedTo = null; // where the page last scrolled the list itself

function makeRowView(file) {
  const row = make('div', 'tr');
  row.setAttribute('role', 'row');
  const view = {
    file,
    row,
    rowIndex: 0, // where the row stands in the queue, from 1, as told to a screen reader
    cb: cell('i', 'cb'),
    name: cell('div', 'c-name', file.name),
    from: null,
    size: cell('div', 'c-size'),
    save: cell('div', 'c-save'),
    drawnFile: null, // the file, check and result the row shows
    checked: false,
    result: undefined,
    look: '', // what the result cell holds, as a key
    fill: null, // the progress fill while the cell holds a bar
    fillWidth: 0, // the width last written to the fill
    fillTarget: 0,
    growing: false, // a new bar waits for its first frame before it grows
    fresh: true, // not drawn yet: a bar shows where its file stands at once
  };
  row.append(view.cb, view.name, view.size, view.save);
  viewOfRow.set(row, view);
  return view;
}

function cell(tag, className, text) {
  const element = make(tag, className, text);
  element.setAttribute('role', 'cell');
  return element;
}

function placeFromCell(view, showFrom) {
  if (showFrom && !view.from) {
    view.from = cell('div', 'c-from', view.file.source);
    view.name.after(view.from);
  } else if (!showFrom && view.from) {
    view.from.remove();
    view.from = null;
  }
}

// Where the list is scrolled, how far it can be, and how many rows fit in
// it, read before a redraw writes anything. The table's height bounds the
// list's, which shrinks to fit a short queue.
function readRowWindow() {
  return {
    top: el.rows.scrollTop,
    bottom: el.rows.scrollHeight - el.rows.clientHeight,
    height: el.rows.parentElement.clientHeight,
  };
}

// Scrolls the list from where `rowWindow` says it is to `top`, within its
// range, and gives the window it then shows. Writes, never reads: the held
// rows and their box's padding keep the list's height whatever is held.
function moveRowWindow(rowWindow, to) {
  const top = Math.max(0, Math.min(rowWindow.bottom, Math.round(to)));
  if (top === rowWindow.top) return rowWindow;
  el.rows.scrollTop = top;
  movedTo = top;
  return { ...rowWindow, top };
}

function heldRangeFor({ top, height }) {
  const total = state.files.length;
  const inView = Math.ceil(height / ROW_HEIGHT) + 1;
  const around = heldAround * inView;
  const ahead = Math.ceil(Math.abs(heldAhead) / ROW_HEIGHT);
  const above = heldAhead < 0 ? Math.max(around, ahead) : around;
  const below = heldAhead > 0 ? Math.max(around, ahead) : around;
  const count = above + inView + below;
  const wanted = Math.floor(top / ROW_HEIGHT) - above;
  const first = Math.max(0, Math.min(wanted, total - count));
  return { first, end: Math.min(total, first + count) };
}

// Holds the rows of the files in `range`, reusing the rows of paths already
// held, and has the list stand in for the others. After `relaid` (a new
// queue) the rows kept may stand in another order.
function holdRows(range, relaid = false) {
  const views = new Map();
  const held = [];
  for (let index = range.first; index < range.end; index += 1) {
    const file = state.files[index];
    let view = rowViews.get(file.path);
    if (!view) view = makeRowView(file);
    if (view.file !== file) {
      view.file = file;
      setText(view.name, file.name);
      if (view.from) setText(view.from, file.source);
    }
    placeFromCell(view, drawnShowFrom);
    if (view.rowIndex !== index + 1) {
      view.rowIndex = index + 1;
      view.row.setAttribute('aria-rowindex', String(view.rowIndex));
    }
    views.set(file.path, view);
    held.push(view.row);
  }
  const placed = { range: heldRange, rows: heldRows };
  rowViews = views;
  heldRange = range;
  heldRows = held;
  placeHeldRows(placed, relaid);
  setStyle(heldBox, 'paddingTop', `${range.first * ROW_HEIGHT}px`);
  setStyle(heldBox, 'paddingBottom', `${(state.files.length - range.end) * ROW_HEIGHT}px`);
}

// Puts the held rows in their box in place of the `placed` ones.
// For a move, the rows that both hold stay as they are: the rows that left
// go and the new ones come, each stretch in one change. For a new queue
// (`relaid`), or a jump past everything held, all rows are put anew.
function placeHeldRows(placed, relaid) {
  if (!heldBox) {
    heldBox = make('div');
    heldBox.setAttribute('role', 'rowgroup');
    el.rows.append(heldBox);
  }
  const { first, end } = heldRange;
  const keptFirst = Math.max(first, placed.range.first);
  const keptEnd = Math.min(end, placed.range.end);
  if (relaid || keptFirst >= keptEnd) {
    heldBox.replaceChildren(...heldRows);
    return;
  }
  removeRows(placed.rows.slice(0, keptFirst - placed.range.first));
  removeRows(placed.rows.slice(keptEnd - placed.range.first));
  const leading = heldRows.slice(0, keptFirst - first);
  const trailing = heldRows.slice(keptEnd - first);
  if (leading.length > 0) heldRows[leading.length].before(...leading);
  if (trailing.length > 0) heldRows[keptEnd - first - 1].after(...trailing);
}

// Takes a stretch of neighbouring rows out of the list in one change.
function removeRows(rows) {
  if (rows.length === 0) return;
  const stretch = document.createRange();
  stretch.setStartBefore(rows[0]);
  stretch.setEndAfter(rows[rows.length - 1]);
  stretch.deleteContents();
}

function setStyle(element, property, value) {
  if (element.style[property] !== value) element.style[property] = value;
}

function drawBar(view, fraction) {
  const target = Math.round((fraction ?? 0) * 100);
  if (!view.fill) {
    const bar = make('span', 'rowbar');
    view.fill = make('i');
    view.fill.style.width = '0%';
    view.fillWidth = 0;
    bar.append(view.fill);
    setClass(view.save, 'c-save');
    view.save.removeAttribute('title');
    view.save.replaceChildren(bar);
    view.look = 'bar';
    if (target !== 0 && !view.fresh) {
      view.growing = true;
      afterNextFrame(() => growBar(view));
    }
  }
  view.fillTarget = target;
  if (!view.growing && view.fillWidth !== target) {
    view.fill.style.width = `${target}%`;
    view.fillWidth = target;
  }
}

function growBar(view) {
  view.growing = false;
  if (!view.fill || view.fillWidth === view.fillTarget) return;
  view.fill.style.width = `${view.fillTarget}%`;
  view.fillWidth = view.fillTarget;
}

function drawResult(view, result) {
  const file = view.file;
  if (result && 'fraction' in result) {
    drawBar(view, result.fraction);
    return;
  }
  let look = '';
  let shrunk = null;
  let said = null;
  let title = '';
  if (result && result.outcome === 'shrunk' && typeof result.after_bytes === 'number') {
    // Against the size the run read once its reply says it (the file may
    // have changed since it was queued); until then against the size queued,
    // so the share shows as soon as the new size does.
    const before = typeof result.before_bytes === 'number' ? result.before_bytes : (file.bytes ?? 0);
    const share = percent(before - result.after_bytes, before);
    shrunk = { size: human(result.after_bytes), share };
    look = `shrunk\n${shrunk.size}\n${share}`;
  } else {
    said = saidOf(file, result);
    if (said) {
      title = result && typeof result.detail === 'string' ? result.detail : '';
      look = `said\n${said.text}\n${said.tone}\n${title}`;
    }
  }
  if (look === view.look) return;
  view.look = look;
  view.fill = null;
  view.growing = false;
  setClass(view.save, said ? `c-save ${said.tone}` : 'c-save');
  if (title) view.save.title = title;
  else view.save.removeAttribute('title');
  if (shrunk) {
    view.save.replaceChildren(make('b', 'num', shrunk.size));
    if (shrunk.share) view.save.append(make('span', 'pct', `${shrunk.share} smaller`));
  } else {
    view.save.textContent = said ? said.text : '';
  }
}

// A row is drawn again only when its file, its check or its result changed
// since it was last drawn; a result is replaced, never changed in place.
function drawRow(view) {
  const path = view.file.path;
  const checked = state.checked.has(path);
  const result = state.results.get(path);
  if (view.drawnFile === view.file && view.checked === checked && view.result === result) return;
  view.checked = checked;
  view.result = result;
  setClass(view.row, checked ? 'tr' : 'tr out');
  setClass(view.cb, checked ? 'cb on' : 'cb');
  if (view.drawnFile !== view.file) {
    view.drawnFile = view.file;
    setText(view.size, human(view.file.bytes ?? 0));
  }
  drawResult(view, result);
  view.fresh = false;
}

function renderRows(rowWindow) {
  const relaid = state.files !== drawnFiles;
  if (relaid) {
    drawnFiles = state.files;
    // The From column shows only when the files come from more than one folder.
    drawnShowFrom = new Set(state.files.map((file) => file.source)).size > 1;
    el.rows.setAttribute('aria-rowcount', String(state.files.length));
  }
  setHidden(el.fromHead, !drawnShowFrom);
  const range = heldRangeFor(rowWindow);
  if (relaid || range.first !== heldRange.first || range.end !== heldRange.end) holdRows(range, relaid);
  for (const view of rowViews.values()) drawRow(view);

  // A list that empties goes back to the top before it hides: hidden, it
  // keeps its place, and the web view would show the next queue there with
  // no scroll event to hold its rows. The next queue starts at the top, as
  // a fresh one. (The write lays out the list, which has no rows left.)
  if (state.files.length === 0 && !el.rows.hidden) el.rows.scrollTop = 0;
  // An empty list is no place for the keyboard: hidden, Tab passes it by.
  setHidden(el.rows, state.files.length === 0);
  setHidden(el.thead, state.files.length === 0);
  setHidden(el.empty, state.files.length > 0);
}

// A scroll, or a taller window, brings other files into view: their rows
// are held and drawn at once, in the frame that shows them. The page's own
// moves held theirs when they made them.
function onRowsScrolled() {
  const rowWindow = readRowWindow();
  // Read back at a fractional pixel on a scaled screen.
  const own = movedTo !== null && Math.abs(rowWindow.top - movedTo) < 1;
  movedTo = null;
  if (own) return;
  holdAheadOf(lastMove.top, rowWindow);
}

// Holds the rows around the view, and more ahead of the move from `from`
// to `rowWindow` the faster the list goes.
function holdAheadOf(from, rowWindow) {
  const now = performance.now();
  // A move after a pause counts as spread over the whole of it.
  const took = Math.max(1, Math.min(FLICK_GAP_MS, now - lastMove.at));
  const most = MOST_VIEWS_AHEAD * rowWindow.height;
  heldAhead = Math.max(-most, Math.min(most, ((rowWindow.top - from) / took) * AHEAD_MS));
  lastMove = { top: rowWindow.top, at: now };
  holdAroundNow(rowWindow);
}

function onWindowResized() {
  holdRowsFor(readRowWindow());
}

// Holds the rows around the view too, from now on.
function holdAroundNow(rowWindow) {
  clearTimeout(aroundTimer);
  aroundTimer = null;
  heldAround = VIEWS_AROUND;
  holdRowsFor(rowWindow);
}

// Holds only the rows in view until the keys rest.
function holdViewOnly(rowWindow) {
  clearTimeout(aroundTimer);
  aroundTimer = setTimeout(() => holdAroundNow(readRowWindow()), AROUND_AFTER_KEYS_MS);
  heldAround = 0;
  heldAhead = 0;
  lastMove = { top: rowWindow.top, at: -Infinity };
  holdRowsFor(rowWindow);
}

function holdRowsFor(rowWindow) {
  const range = heldRangeFor(rowWindow);
  if (range.first === heldRange.first && range.end === heldRange.end) return;
  holdRows(range);
  for (const view of rowViews.values()) drawRow(view);
}

// The wheel and the scrolling keys, as the web view would take them, but
// with the rows for the new place held before it is shown. Each wheel click
// and each key, a held key's repeats too, only notes its move here; the next
// frame makes all the moves noted since the last one, in order, as one. So
// the list moves as fast as frames come and no further. Letting go of a key
// drops its repeats not made yet: on a page that draws slower than the key
// repeats, they came while the user watched the last frame, and would carry
// the list past where it was let go. A repeat that waited behind others on
// its way to the page is dropped too (see STALE_REPEAT_MS): its key may be up
// already.
const MOVED_BY = Object.freeze({ wheel: 'wheel', key: 'key', repeat: 'repeat' });

function moveInNextFrame(move, by) {
  movesInFrame.push({ move, by });
  if (movesInFrame.length === 1) requestAnimationFrame(makeFrameMoves);
}

function makeFrameMoves() {
  const moves = movesInFrame;
  movesInFrame = [];
  if (moves.length === 0) return;
  const before = readRowWindow();
  const shown = el.rows.clientHeight;
  // Each move starts where the last one left the list, as separate moves would.
  let top = before.top;
  for (const { move } of moves) top = Math.max(0, Math.min(before.bottom, move(top, before.bottom, shown)));
  const after = moveRowWindow(before, top);
  if (after === before) return;
  if (moves.some(({ by }) => by === MOVED_BY.wheel)) holdAheadOf(before.top, after);
  else holdViewOnly(after);
}

function onRowsWheel(event) {
  if (event.ctrlKey || event.deltaY === 0) return; // a zoom, or a sideways scroll
  event.preventDefault();
  const { deltaY, deltaMode } = event;
  if (deltaMode === WheelEvent.DOM_DELTA_PAGE) moveInNextFrame((top, bottom, shown) => top + deltaY * shown, MOVED_BY.wheel);
  else moveInNextFrame((top) => top + deltaY * (deltaMode === WheelEvent.DOM_DELTA_LINE ? LINE_STEP : 1), MOVED_BY.wheel);
}

// A page's move keeps one row of the last view in the next.
function pageStep(shown) {
  return Math.max(ROW_HEIGHT, shown - ROW_HEIGHT);
}

const KEY_MOVES = {
  ArrowDown: (top) => top + LINE_STEP,
  ArrowUp: (top) => top - LINE_STEP,
  PageDown: (top, bottom, shown) => top + pageStep(shown),
  PageUp: (top, bottom, shown) => top - pageStep(shown),
  End: (top, bottom) => bottom,
  Home: () => 0,
};

function keyMove(event) {
  if (event.altKey || event.ctrlKey || event.metaKey) return undefined;
  let key = event.key;
  if (key === ' ') key = event.shiftKey ? 'PageUp' : 'PageDown';
  return Object.hasOwn(KEY_MOVES, key) ? KEY_MOVES[key] : undefined;
}

function onRowsKey(event) {
  const move = keyMove(event);
  if (!move) return;
  event.preventDefault();
  const waited = performance.now() - event.timeStamp;
  if (waited - promptestKeyWait > KEY_CLOCK_JUMP_MS) promptestKeyWait = waited;
  promptestKeyWait = Math.min(promptestKeyWait, waited);
  // Not every window system marks a key's repeats: a key already down repeats.
  const repeat = event.repeat || keysDown.has(event.code);
  keysDown.add(event.code);
  if (repeat && waited - promptestKeyWait > STALE_REPEAT_MS) return;
  moveInNextFrame(move, repeat ? MOVED_BY.repeat : MOVED_BY.key);
}

function onRowsKeyUp(event) {
  if (!keysDown.delete(event.code)) return;
  movesInFrame = movesInFrame.filter(({ by }) => by !== MOVED_BY.repeat);
}

function onRowClick(event) {
  const row = event.target instanceof Element ? event.target.closest('.tr') : null;
  const view = row ? viewOfRow.get(row) : undefined;
  if (view) toggleRow(view.file);
}

function renderSkipped() {
  const lines = state.runError !== null ? [state.runError] : state.skipped;
  setHidden(el.skipped, lines.length === 0);
  if (lines.length === 1) setText(el.skipped, lines[0]);
  else if (lines.length > 1) setText(el.skipped, `${lines.length} paths were skipped: ${lines.slice(0, 2).join('; ')}…`);
  else setText(el.skipped, '');
}

// ---- Reductions rail and tip ----

const SHORT = {
  'used-range': 'Empty cells past your data',
  'used-range-aggressive': 'Painted empty cells',
  'calc-chain': 'Calculation cache',
  'pivot-cache-records': 'Pivot table source copies',
  'conditional-formats': 'Split conditional formats',
  shapes: 'Empty invisible shapes',
  'empty-strings': 'Empty-string cells',
  'data-model': 'Power Pivot data model',
  'defined-names': 'Dead defined names',
  'external-links': 'Linked-workbook caches',
};

const CAUTION = {
  'used-range-aggressive': 'A fill or border on empty rows past your data goes. One repaint puts it back.',
  'pivot-cache-records': 'Excel rebuilds the pivot data from this workbook when the file opens.',
  'defined-names': 'A formula using a dead name goes from #REF! to #NAME?.',
  'external-links': 'Formulas show #REF! on recalculation until the source workbook is reachable.',
  'data-model': 'The queries have to be re-run to restore it.',
};

const TIP_GAP = 8;
const TIP_MARGIN = 6;

function risk(safety) {
  return safety === 'lossless' || safety === 'visibly_lossless' ? 'green' : 'yellow';
}

function reductionTotals() {
  const totals = new Map();
  for (const perFile of state.savings.values()) {
    for (const [slug, amount] of perFile) {
      const total = totals.get(slug) ?? { bytes: 0, files: 0 };
      total.bytes += amount ?? 0;
      if (amount > 0) total.files += 1;
      totals.set(slug, total);
    }
  }
  return totals;
}

function reductionFacts(slug, total, measured) {
  const facts = [];
  if (measured) {
    facts.push(
      total.bytes > 0
        ? `${human(total.bytes)} out of ${total.files} of the ${state.savings.size} written so far.`
        : 'Nothing of this kind in what has been written.',
    );
  }
  if (CAUTION[slug]) facts.push(CAUTION[slug]);
  return facts.join(' ');
}

// The rail's rows by slug, built once from the catalogue and updated in place.
const railViews = new Map();

function makeReductionView(entry) {
  const slug = entry.slug;
  const title = SHORT[slug] ?? slug;
  const row = make('div', 'red');
  row.dataset.slug = slug;
  const top = make('div', 'top');
  const view = {
    row,
    dot: make('i'),
    sw: make('i'),
    amt: make('div'),
    facts: '',
    moves: 0, // counts the moves begun, so a superseded one does not finish
  };
  top.append(view.dot, view.sw, make('div', 't', title), view.amt);
  row.append(top);
  row.addEventListener('pointerenter', () => showTip(row, title, entry.describe ?? '', view.facts));
  row.addEventListener('pointerleave', hideTip);
  row.addEventListener('click', () => {
    if (isRunning()) return;
    if (state.on.has(slug)) state.on.delete(slug);
    else state.on.add(slug);
    hideTip();
    render();
  });
  railViews.set(slug, view);
  return view;
}

// What the rail should show, and, when its order changes, where its rows are
// on screen now (taken before the redraw writes anything).
function planReductions() {
  const measured = state.savings.size > 0;
  const totals = reductionTotals();
  const none = { bytes: 0, files: 0 };
  const ranked = state.catalog.map((entry, index) => ({ entry, index, total: totals.get(entry.slug) ?? none }));
  ranked.sort((a, b) => {
    if (measured) return b.total.bytes - a.total.bytes || b.total.files - a.total.files || a.index - b.index;
    const byRisk = (risk(a.entry.safety) === 'green' ? 0 : 1) - (risk(b.entry.safety) === 'green' ? 0 : 1);
    return byRisk || a.index - b.index;
  });

  const signature = ranked
    .map(({ entry, total }) => `${entry.slug}:${total.bytes}:${state.on.has(entry.slug) ? 1 : 0}`)
    .join('|');
  // Redrawing the rows on every redraw would restart a row's move halfway.
  if (signature === railSignature && el.reductions.children.length > 0) return null;

  const shown = [...el.reductions.children];
  let places = null;
  const reordered = shown.length > 0 && ranked.some(({ entry }, index) => shown[index]?.dataset.slug !== entry.slug);
  if (reordered) {
    // Where each row is seen (its move so far included) and where each
    // place in the list is, both from the top of the list.
    const listTop = el.reductions.getBoundingClientRect().top;
    const listOffset = el.reductions.offsetTop;
    places = {
      seen: new Map(shown.map((row) => [row.dataset.slug, row.getBoundingClientRect().top - listTop])),
      slots: shown.map((row) => row.offsetTop - listOffset),
    };
  }
  return { ranked, measured, signature, places };
}

function renderReductions(plan) {
  if (!plan) return;
  railSignature = plan.signature;

  const rows = [];
  for (const { entry, total } of plan.ranked) {
    const view = railViews.get(entry.slug) ?? makeReductionView(entry);
    const on = state.on.has(entry.slug);
    const colour = risk(entry.safety);
    setClass(view.row, `red ${colour}${on ? '' : ' dim'}`);
    setClass(view.dot, `dotc ${colour}`);
    setClass(view.sw, on ? 'sw on' : 'sw');
    let amount = '';
    if (plan.measured) amount = total.bytes > 0 ? human(total.bytes) : '—';
    setClass(view.amt, on && total.bytes > 0 ? 'amt' : 'amt off');
    setText(view.amt, amount);
    view.facts = reductionFacts(entry.slug, total, plan.measured);
    rows.push(view.row);
  }
  const shown = el.reductions.children;
  if (rows.length !== shown.length || rows.some((row, index) => shown[index] !== row)) el.reductions.append(...rows);

  if (plan.places) moveFromOldPlaces(plan);
}

// Every row that is not where it was seen (it changed rank, or it was still
// on its way) is drawn first where it was seen, then travels to its new
// place. Reordering the list ends the moves under way, so a row that kept
// its rank but was still moving is placed the same way.
function moveFromOldPlaces({ ranked, places }) {
  ranked.forEach(({ entry }, index) => {
    const seen = places.seen.get(entry.slug);
    const slot = places.slots[index];
    if (seen === undefined || slot === undefined) return;
    const shift = seen - slot;
    if (Math.abs(shift) < 1) return;
    const view = railViews.get(entry.slug);
    const move = ++view.moves;
    view.row.style.transition = 'none';
    view.row.style.transform = `translateY(${shift}px)`;
    afterNextFrame(() => {
      if (view.moves !== move) return;
      view.row.style.transition = MOVE_TRANSITION;
      view.row.style.transform = '';
    });
  });
}

function showTip(row, title, describe, facts) {
  const parts = [make('b', null, title), make('p', null, describe)];
  if (facts) parts.push(make('p', 'f', facts));
  el.tip.replaceChildren(...parts);
  el.tip.classList.add('on');

  const box = row.getBoundingClientRect();
  const width = el.tip.offsetWidth;
  const height = el.tip.offsetHeight;
  const left = box.right + TIP_GAP + width < window.innerWidth ? box.right + TIP_GAP : box.left - width - TIP_GAP;
  const top = Math.max(TIP_MARGIN, Math.min(box.top - TIP_MARGIN, window.innerHeight - height - TIP_MARGIN));
  el.tip.style.left = `${left}px`;
  el.tip.style.top = `${top}px`;
}

function hideTip() {
  el.tip.classList.remove('on');
}

// ---- Start ----

function lookUpElements() {
  const thead = byId('thead');
  const fromHead = thead.querySelector('.c-from');
  if (!fromHead) throw new Error('Missing #thead .c-from');
  return {
    add: byId('add'),
    clear: byId('clear'),
    stop: byId('stop'),
    openOut: byId('open-out'),
    kpi: byId('kpi'),
    thead,
    fromHead,
    checkAll: byId('check-all'),
    rows: byId('rows'),
    empty: byId('empty'),
    drop: byId('drop'),
    skipped: byId('skipped'),
    reductions: byId('reductions'),
    dest: byId('dest'),
    destPath: byId('dest-path'),
    chooseOut: byId('choose-out'),
    run: byId('run'),
    tip: byId('tip'),
  };
}

async function main() {
  el = lookUpElements();
  drawIcons();
  trackInput();

  const catalog = await shell.call('transforms');
  state.catalog = Array.isArray(catalog) ? catalog : [];
  state.on = new Set(state.catalog.filter((entry) => entry.default_on).map((entry) => entry.slug));

  el.add.addEventListener('click', pickAndAdd);
  el.drop.addEventListener('click', pickAndAdd); // also takes the click of #add-big inside it
  el.clear.addEventListener('click', clearQueue);
  el.chooseOut.addEventListener('click', chooseOutput);
  el.stop.addEventListener('click', stop);
  el.openOut.addEventListener('click', showCopies);
  el.run.addEventListener('click', run);
  el.checkAll.addEventListener('click', toggleAll);
  el.rows.addEventListener('click', onRowClick);
  el.rows.addEventListener('scroll', onRowsScrolled, { passive: true });
  el.rows.addEventListener('wheel', onRowsWheel, { passive: false });
  el.rows.addEventListener('keydown', onRowsKey);
  el.rows.addEventListener('keyup', onRowsKeyUp);
  el.rows.addEventListener('blur', () => keysDown.clear()); // their keyups go elsewhere
  window.addEventListener('resize', onWindowResized);

  await shell.listen('file-step', onFileStep);
  await shell.listen(shell.events.dragEnter, () => document.body.classList.add('dragging'));
  await shell.listen(shell.events.dragLeave, () => document.body.classList.remove('dragging'));
  await shell.listen(shell.events.drop, dropPaths);

  render();
}

main().catch((error) => {
  document.body.textContent = `Could not start: ${errorText(error)}`;
});
