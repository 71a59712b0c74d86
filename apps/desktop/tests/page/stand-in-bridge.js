// A stand-in for the window shell's script interface, injected before the
// page's own scripts. It answers the six commands from a small in-memory file
// system and emits the run's events on timers, the way the native side does;
// a test steers it through window.__bridge.
(() => {
  const WORKBOOK = /\.(xlsx|xlsm|xltx|xltm)$/i;
  const CATALOG = [
    ['calc-chain', 'lossless', 'Remove the formula calculation cache (Excel rebuilds it)'],
    ['conditional-formats', 'lossless', 'Merge fragmented conditional formatting rules back into one rule per range (Excel splits them on every row edit and never rejoins them)'],
    ['used-range', 'visibly_lossless', 'Shrink the used range (drops empty cells past the data that show nothing their row or column would not show)'],
    ['shapes', 'visibly_lossless', 'Remove empty invisible shapes (left alone in workbooks with macros, which can reach a shape by name)'],
    ['defined-names', 'destructive', 'Remove defined names whose target was deleted (formulas using them change from #REF! to #NAME?)'],
    ['empty-strings', 'visibly_lossless', 'Remove cells holding only an empty string (Excel drops them on save; until then ISBLANK and COUNTA count them)'],
    ['external-links', 'destructive', 'Empty cached values copied from linked workbooks (formulas show #REF! on recalculation until the source is reachable)'],
    ['used-range-aggressive', 'recoverable', 'Drop every empty cell past the data, painted or not (a fill or border on empty rows goes; one repaint puts it back)'],
    ['pivot-cache-records', 'requires_refresh', 'Drop pivot table source copies that Excel can rebuild from this workbook (refreshes on open)'],
    ['data-model', 'destructive', 'Remove the Power Pivot data model (queries must be re-run to restore it)'],
  ].map(([slug, safety, describe]) => ({ default_on: true, describe, id: slug, safety, slug }));

  const bridge = {
    // path -> size for files; a folder is any path that prefixes a file.
    files: {},
    // Folders on disk that a run's copies went to: folder -> set of names.
    written: {},
    calls: [],
    listeners: {},
    holding: new Set(), // commands whose replies wait for release()
    parked: [],
    nextPick: [],
    nextFolder: null,
    stepDelay: 5, // ms between a run's events
    // name -> {outcome, after, why, error, reason, savings}; with afterStop
    // the file ends so even when Stop comes while it is written (the engine
    // met its own failure before it saw the stop).
    fileOutcome: {},
    unreadableAtRun: {}, // path -> problem line: the run cannot read it
    sizeAtRun: {}, // path -> size the run reads, when it changed since queued
    cancelled: false,
    running: false,
    // While `paused` the run waits after each progress step and before its
    // reply; `pauseAfterFiles` sets it once that many files are done.
    paused: false,
    pauseAfterFiles: null,
    pauseInFile: null, // a path: the run pauses after that file's first step
    failAtEnd: null, // an error text the run fails with where it would reply

    emit(event, payload) {
      for (const handler of this.listeners[event] ?? []) handler(payload);
    },
    release(name) {
      const index = this.parked.findIndex((call) => call.name === name);
      if (index < 0) throw new Error(`nothing parked for ${name}`);
      const [call] = this.parked.splice(index, 1);
      call.go();
    },
    callsOf(name) {
      return this.calls.filter((call) => call.name === name).map((call) => call.args);
    },
  };

  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  async function checkpoint() {
    while (bridge.paused) await sleep(5);
  }
  const nameOf = (path) => path.slice(path.lastIndexOf('/') + 1);
  const parentOf = (path) => path.slice(0, path.lastIndexOf('/'));
  const sourceOf = (path) => nameOf(parentOf(path));
  const isFolder = (path) => Object.keys(bridge.files).some((file) => file.startsWith(`${path}/`));

  function resolve(paths) {
    const found = new Set();
    const skipped = [];
    for (const path of paths) {
      if (path in bridge.files) {
        if (WORKBOOK.test(path)) found.add(path);
        else skipped.push(`${path}: not a workbook (.xlsx, .xlsm, .xltx, .xltm)`);
      } else if (isFolder(path)) {
        for (const file of Object.keys(bridge.files)) {
          if (parentOf(file) === path && WORKBOOK.test(file)) found.add(file);
        }
      } else {
        skipped.push(`${path}: not found`);
      }
    }
    const sorted = [...found].sort();
    const seenNames = new Set();
    const collides = new Set();
    for (const path of sorted) {
      if (seenNames.has(nameOf(path))) collides.add(path);
      seenNames.add(nameOf(path));
    }
    return { sorted, skipped, collides };
  }

  function queue({ paths }) {
    const { sorted, skipped, collides } = resolve(paths);
    const files = sorted.map((path) => ({
      path,
      name: nameOf(path),
      source: sourceOf(path),
      bytes: bridge.files[path],
      collides: collides.has(path),
    }));
    return { files, total_bytes: files.reduce((sum, file) => sum + file.bytes, 0), skipped };
  }

  function outcomeFor(path, output, before) {
    const name = nameOf(path);
    const set = bridge.fileOutcome[name];
    if ((bridge.written[output] ?? new Set()).has(name)) {
      return { outcome: 'failed', why: 'destination_taken', after: before, error: `${output}/${name} is already there. Nothing was overwritten. (File exists)` };
    }
    if (set) return { after: before, savings: [], ...set };
    const after = Math.floor(before * 0.6);
    const saved = before - after;
    return { outcome: 'shrunk', after, savings: [{ slug: 'calc-chain', bytes: saved - Math.floor(saved / 4) }, { slug: 'used-range', bytes: Math.floor(saved / 4) }] };
  }

  async function runBatch({ paths, output, transforms }) {
    if (bridge.running) throw 'A run is already in progress.';
    for (const word of transforms) {
      if (!['all', 'lossless', 'none'].includes(word) && !CATALOG.some((entry) => entry.slug === word)) throw `Unknown reduction: ${word}`;
    }
    bridge.running = true;
    bridge.cancelled = false;
    try {
      const started = Date.now();
      const { sorted, skipped, collides } = resolve(paths);
      if (sorted.some((path) => parentOf(path) === output)) {
        throw 'That folder already holds a workbook you queued. Choose a different one.';
      }
      const unreadable = [...skipped];
      const runnable = [];
      for (const path of sorted) {
        if (path in bridge.unreadableAtRun) unreadable.push(bridge.unreadableAtRun[path]);
        else runnable.push(path);
      }
      for (const path of collides) unreadable.push(`${path}: another queued workbook is already writing this name`);
      const reports = [];
      let done = 0;
      for (const path of runnable) {
        const before = bridge.sizeAtRun[path] ?? bridge.files[path];
        let report;
        if (collides.has(path)) {
          report = { path, before_bytes: before, after_bytes: before, savings: [], outcome: 'failed', error: 'another queued workbook is already writing this name', why: 'name_taken' };
        } else if (bridge.cancelled) {
          report = { path, before_bytes: before, after_bytes: before, savings: [], outcome: 'failed', error: 'not started: the run was stopped', why: 'stopped' };
        } else {
          bridge.emit('file-step', { path, fraction: 0, outcome: null, why: null, after_bytes: null, savings: [] });
          for (const fraction of [0.25, 0.5, 0.75]) {
            await sleep(bridge.stepDelay);
            if (bridge.cancelled) break;
            bridge.emit('file-step', { path, fraction, outcome: null, why: null, after_bytes: null, savings: [] });
            if (path === bridge.pauseInFile) bridge.paused = true;
            await checkpoint();
          }
          await sleep(bridge.stepDelay);
          // A stop halfway through a file ends it in the engine; the page
          // is told that cancellation as stopped.
          const result = bridge.cancelled && !bridge.fileOutcome[nameOf(path)]?.afterStop
            ? { outcome: 'failed', why: 'stopped', after: before, error: 'operation cancelled' }
            : outcomeFor(path, output, before);
          report = { path, before_bytes: before, after_bytes: result.after, savings: (result.savings ?? []).map((s) => ({ id: s.slug, bytes: s.bytes })), outcome: result.outcome };
          if (result.outcome === 'unchanged') report.reason = result.reason ?? 'already as small as this engine can make it';
          if (result.outcome === 'failed') Object.assign(report, { error: result.error ?? 'failed', why: result.why ?? 'other' });
          if (result.outcome === 'shrunk') (bridge.written[output] ??= new Set()).add(nameOf(path));
        }
        done += 1;
        bridge.emit('file-step', {
          path,
          fraction: null,
          outcome: report.outcome,
          why: report.why ?? null,
          after_bytes: report.after_bytes,
          savings: report.savings.filter((s) => s.bytes > 0).map((s) => ({ slug: s.id, bytes: s.bytes })),
        });
        bridge.emit('batch-progress', { done, total: runnable.length });
        reports.push(report);
        if (done === bridge.pauseAfterFiles) bridge.paused = true;
        await checkpoint();
      }
      await checkpoint();
      if (bridge.failAtEnd !== null) throw bridge.failAtEnd;
      const saved = (r) => Math.max(0, r.before_bytes - r.after_bytes);
      reports.sort((a, b) => saved(b) - saved(a));
      const count = (outcome) => reports.filter((r) => r.outcome === outcome).length;
      return {
        files: reports,
        total_before_bytes: reports.reduce((sum, r) => sum + r.before_bytes, 0),
        total_after_bytes: reports.reduce((sum, r) => sum + r.after_bytes, 0),
        shrunk: count('shrunk'),
        unchanged: count('unchanged'),
        failed: count('failed'),
        unreadable,
        elapsed_seconds: (Date.now() - started) / 1000,
      };
    } finally {
      bridge.running = false;
    }
  }

  const commands = {
    transforms: () => CATALOG,
    pick: () => bridge.nextPick,
    queue,
    run_batch: runBatch,
    stop: () => {
      bridge.cancelled = true;
      return null;
    },
    reveal: ({ path }) => {
      if (!isFolder(path) && !(path in bridge.written)) throw `${path} is not a folder that is there`;
      return null;
    },
    'dialog:open': () => bridge.nextFolder,
  };

  window.korvane = {
    invoke(name, args = {}) {
      const copy = JSON.parse(JSON.stringify(args));
      bridge.calls.push({ name, args: copy });
      return new Promise((resolvePromise, rejectPromise) => {
        const go = () => {
          const command = commands[name];
          if (!command) return rejectPromise(`command ${name} not found`);
          Promise.resolve()
            .then(() => command(copy))
            .then((reply) => resolvePromise(JSON.parse(JSON.stringify(reply ?? null))), rejectPromise);
        };
        if (bridge.holding.has(name)) bridge.parked.push({ name, go });
        else go();
      });
    },
    listen(event, handler) {
      (bridge.listeners[event] ??= []).push(handler);
      return Promise.resolve(() => this.unlisten(event, handler));
    },
    unlisten(event, handler) {
      bridge.listeners[event] = (bridge.listeners[event] ?? []).filter((h) => h !== handler);
    },
  };
  window.__bridge = bridge;
})();
