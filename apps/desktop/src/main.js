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

// ---- State ----

const RUNNING = 'running';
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
  phase: 'empty',
  report: null, // the last successful run's reply
  reportOutput: null, // the folder that run wrote into
  notRead: 0, // checked files the last run could not read (no entry in its reply)
};

let runCount = 0; // raised when a run starts; a queue reply from before it is stale
let queueTail = Promise.resolve(); // each batch of added paths waits for the previous reply
let redrawPending = null;
let railSignature = '';
const lastFill = new Map(); // path -> percent drawn, so a rebuilt bar grows from there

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
  while (value >= 1000 && unit < units.length - 1) {
    value /= 1000;
    unit += 1;
  }
  return `${value.toFixed(1)} ${units[unit]}`;
}

function percent(part, whole) {
  if (!whole) return '';
  return `${((part / whole) * 100).toFixed(1)}%`;
}

function isRunning() {
  return state.phase === RUNNING;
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
    state.files = reply.files;
    state.skipped = Array.isArray(reply.skipped) ? reply.skipped : [];
    state.runError = null;
    state.checked = new Set(state.files.filter((file) => !file.collides).map((file) => file.path));
    state.results.clear();
    state.savings.clear();
    state.report = null;
    state.notRead = 0;
    state.phase = 'ready';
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
  if (isRunning()) return;
  state.files = [];
  state.checked.clear();
  state.results.clear();
  state.savings.clear();
  state.skipped = [];
  state.runError = null;
  state.report = null;
  state.notRead = 0;
  railSignature = '';
  state.phase = 'empty';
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

async function run() {
  if (runDisabled()) return;
  const paths = checkedFiles().map((file) => file.path);
  const output = state.output;
  runCount += 1;
  state.phase = RUNNING;
  state.runError = null;
  state.results.clear();
  state.savings.clear();
  lastFill.clear();
  el.stop.disabled = false;
  el.stop.textContent = 'Stop';
  render();
  try {
    const report = await shell.call('run_batch', {
      paths,
      output,
      transforms: [...state.on],
      minSavingPercent: 0,
    });
    takeReport(report ?? {}, paths);
    state.reportOutput = output;
    state.phase = 'done';
  } catch (error) {
    state.runError = errorText(error);
    state.phase = 'ready';
  }
  render();
}

function stop() {
  if (!isRunning()) return;
  el.stop.disabled = true;
  el.stop.textContent = 'Stopping…';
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
    if (!late) state.results.set(path, { outcome: payload.outcome, after_bytes: payload.after_bytes, why: payload.why });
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

// ---- Rendering ----

function render() {
  const running = isRunning();
  const queued = state.files.length;

  el.clear.disabled = queued === 0 || running;
  el.stop.hidden = !running;
  el.openOut.hidden = !(state.phase === 'done' && state.reportOutput && state.report && state.report.shrunk > 0);

  renderSummary();
  renderReductions();
  renderRows();

  el.dest.classList.toggle('wants', !state.output);
  el.destPath.textContent = state.output ?? 'no folder chosen';

  const writing = state.checked.size;
  el.run.disabled = runDisabled();
  if (running) el.run.textContent = 'Writing…';
  else if (writing === 0) el.run.textContent = 'Shrink';
  else el.run.textContent = `Shrink ${writing} ${writing === 1 ? 'workbook' : 'workbooks'}`;

  el.checkAll.className = state.checked.size === checkable().length ? 'cb on' : 'cb';

  renderSkipped();
}

function renderSummary() {
  const parts = [];
  const bold = (text, className) => parts.push(make('b', className, text));
  const plain = (text) => parts.push(document.createTextNode(text));
  const report = state.report;
  const queued = state.files.length;
  const writing = state.checked.size;

  if (isRunning()) {
    bold(`${state.savings.size} of ${writing} written`);
  } else if (state.phase === 'done' && report) {
    const before = report.total_before_bytes;
    const after = report.total_after_bytes;
    const failed = (report.failed ?? 0) + state.notRead;
    const counts = [`${report.shrunk} written`, `${report.unchanged} unchanged`];
    if (failed > 0) counts.push(`${failed} not written`);
    plain('saved ');
    bold(human(Math.max(0, before - after)), 'good');
    plain(` · ${human(before)} → ${human(after)} · ${Number(report.elapsed_seconds).toFixed(1)}s · ${counts.join(', ')}`);
  } else if (queued > 0) {
    if (writing === queued) bold(queued === 1 ? '1 workbook' : `${queued} workbooks`);
    else bold(`${writing} of ${queued} queued`);
    const totalBytes = state.files.reduce((sum, file) => sum + (file.bytes ?? 0), 0);
    plain(` · ${human(totalBytes)}`);
  }
  el.kpi.replaceChildren(...parts);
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

function fillResult(cell, file, grow) {
  const result = state.results.get(file.path);
  if (result && 'fraction' in result) {
    const bar = make('span', 'rowbar');
    const fill = make('i');
    const target = Math.round((result.fraction ?? 0) * 100);
    const from = lastFill.get(file.path) ?? 0;
    fill.style.width = `${from}%`;
    if (from !== target) grow.push(() => (fill.style.width = `${target}%`));
    lastFill.set(file.path, target);
    bar.append(fill);
    cell.append(bar);
    return;
  }
  if (result && result.outcome === 'shrunk' && typeof result.after_bytes === 'number') {
    cell.append(make('b', 'num', human(result.after_bytes)));
    // The base is the size the run read, from its reply; until the reply
    // comes the file's size at the run is not known.
    if (typeof result.before_bytes === 'number') {
      const share = percent(result.before_bytes - result.after_bytes, result.before_bytes);
      if (share) cell.append(make('span', 'pct', `${share} smaller`));
    }
    return;
  }
  const said = saidOf(file, result);
  if (!said) return;
  cell.classList.add(said.tone);
  cell.textContent = said.text;
  const detail = result && typeof result.detail === 'string' ? result.detail : '';
  if (detail) cell.title = detail;
}

function renderRows() {
  const sources = new Set(state.files.map((file) => file.source));
  const showFrom = sources.size > 1;
  el.fromHead.hidden = !showFrom;

  const grow = [];
  const rows = state.files.map((file) => {
    const checked = state.checked.has(file.path);
    const row = make('div', checked ? 'tr' : 'tr out');
    row.append(make('i', checked ? 'cb on' : 'cb'));
    row.append(make('div', 'c-name', file.name));
    if (showFrom) row.append(make('div', 'c-from', file.source));
    row.append(make('div', 'c-size', human(file.bytes ?? 0)));
    const cell = make('div', 'c-save');
    fillResult(cell, file, grow);
    row.append(cell);
    row.addEventListener('click', () => toggleRow(file));
    return row;
  });
  el.rows.replaceChildren(...rows);
  if (grow.length > 0) {
    // One layout pass fixes the bars' starting widths, so each fill's
    // transition runs from where the previous render left it.
    void el.rows.offsetHeight;
    for (const step of grow) step();
  }

  el.thead.hidden = state.files.length === 0;
  el.empty.hidden = state.files.length > 0;
}

function renderSkipped() {
  const lines = state.runError !== null ? [state.runError] : state.skipped;
  el.skipped.hidden = lines.length === 0;
  if (lines.length === 1) el.skipped.textContent = lines[0];
  else if (lines.length > 1) el.skipped.textContent = `${lines.length} paths were skipped: ${lines.slice(0, 2).join('; ')}…`;
  else el.skipped.textContent = '';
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

function reductionTotal(slug) {
  let bytes = 0;
  let files = 0;
  for (const perFile of state.savings.values()) {
    const amount = perFile.get(slug) ?? 0;
    bytes += amount;
    if (amount > 0) files += 1;
  }
  return { bytes, files };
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

function buildReductionRow({ entry, total }, measured) {
  const slug = entry.slug;
  const on = state.on.has(slug);
  const colour = risk(entry.safety);
  const title = SHORT[slug] ?? slug;
  const facts = reductionFacts(slug, total, measured);

  const row = make('div', `red ${colour}${on ? '' : ' dim'}`);
  row.dataset.slug = slug;
  const top = make('div', 'top');
  top.append(make('i', `dotc ${colour}`));
  top.append(make('i', on ? 'sw on' : 'sw'));
  top.append(make('div', 't', title));
  let amount = '';
  if (measured) amount = total.bytes > 0 ? human(total.bytes) : '—';
  top.append(make('div', on && total.bytes > 0 ? 'amt' : 'amt off', amount));
  row.append(top);

  row.addEventListener('pointerenter', () => showTip(row, title, entry.describe ?? '', facts));
  row.addEventListener('pointerleave', hideTip);
  row.addEventListener('click', () => {
    if (isRunning()) return;
    if (state.on.has(slug)) state.on.delete(slug);
    else state.on.add(slug);
    hideTip();
    render();
  });
  return row;
}

function renderReductions() {
  const measured = state.savings.size > 0;
  const ranked = state.catalog.map((entry, index) => ({ entry, index, total: reductionTotal(entry.slug) }));
  ranked.sort((a, b) => {
    if (measured) return b.total.bytes - a.total.bytes || b.total.files - a.total.files || a.index - b.index;
    const byRisk = (risk(a.entry.safety) === 'green' ? 0 : 1) - (risk(b.entry.safety) === 'green' ? 0 : 1);
    return byRisk || a.index - b.index;
  });

  const signature = ranked
    .map(({ entry, total }) => `${entry.slug}:${total.bytes}:${state.on.has(entry.slug) ? 1 : 0}`)
    .join('|');
  // Rebuilding on every redraw would restart a row's move halfway.
  if (signature === railSignature && el.reductions.children.length > 0) return;
  railSignature = signature;

  const before = new Map();
  for (const row of el.reductions.children) before.set(row.dataset.slug, row.getBoundingClientRect().top);

  const rows = ranked.map((item) => buildReductionRow(item, measured));
  el.reductions.replaceChildren(...rows);

  for (const row of rows) {
    const was = before.get(row.dataset.slug);
    if (was === undefined) continue;
    const shift = was - row.getBoundingClientRect().top;
    if (Math.abs(shift) < 1) continue;
    row.style.transition = 'none';
    row.style.transform = `translateY(${shift}px)`;
    requestAnimationFrame(() => {
      void row.offsetHeight; // the shifted place is where the move starts
      row.style.transition = MOVE_TRANSITION;
      row.style.transform = '';
    });
  }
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

  await shell.listen('file-step', onFileStep);
  await shell.listen(shell.events.dragEnter, () => document.body.classList.add('dragging'));
  await shell.listen(shell.events.dragLeave, () => document.body.classList.remove('dragging'));
  await shell.listen(shell.events.drop, dropPaths);

  render();
}

main().catch((error) => {
  document.body.textContent = `Could not start: ${errorText(error)}`;
});
