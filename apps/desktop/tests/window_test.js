// Runs inside the real window (test build), after the page has loaded.
// `TEST` is prepended by window_test.sh: {two, many, out, stopOut, closeOut, pick, file}.
(async () => {
  const api = window.korvane;
  const results = {};
  const check = (name, ok, detail) => { results[name] = ok ? true : `failed: ${JSON.stringify(detail)}`; };
  const post = (message) => window.webkit.messageHandlers.korvaneTest.postMessage(JSON.stringify(message));
  const failure = (promise) => promise.then((value) => ({ value }), (error) => ({ error }));

  try {
    localStorage.setItem('theme', 'dark');  // kept under the program name, checked by window_test.sh
    check('page over the custom scheme', location.href === 'korvane://app/index.html', location.href);

    const rows = await api.invoke('transforms');
    check('transforms', rows.length === 10 && JSON.stringify(rows[0]) ===
      '{"default_on":true,"describe":"Remove the formula calculation cache (Excel rebuilds it)","id":"calc-chain","safety":"lossless","slug":"calc-chain"}', rows[0]);

    const queued = await api.invoke('queue', { paths: [TEST.two] });
    check('queue', queued.files.length === 2 && queued.files.every((f) => f.bytes > 0 && !f.collides) &&
      queued.skipped.length === 0 && queued.total_bytes === queued.files[0].bytes + queued.files[1].bytes, queued);

    // A two-workbook run: each workbook's events in order, all before the reply.
    const events = [];
    let replied = false, lateEvents = 0;
    const stopSteps = api.listen('file-step', (payload) => { if (replied) lateEvents++; events.push(payload); });
    const progress = [];
    const stopProgress = api.listen('batch-progress', (payload) => progress.push(payload));
    const report = await api.invoke('run_batch', { paths: queued.files.map((f) => f.path), output: TEST.out,
                                                  transforms: ['all'], minSavingPercent: 0 });
    replied = true;
    await new Promise((resolve) => setTimeout(resolve, 300));
    let ordered = true;
    for (const file of queued.files) {
      const mine = events.filter((e) => e.path === file.path);
      const last = mine[mine.length - 1];
      ordered = ordered && mine.length >= 2 && mine[0].fraction === 0 && mine[0].outcome === null && last.outcome !== null &&
        mine.slice(0, -1).every((e, i, all) => e.outcome === null && (i === 0 || e.fraction >= all[i - 1].fraction));
    }
    check('run_batch events reach the page in order', ordered && lateEvents === 0, events);
    // While the page is busy only the latest count waits for it, so the
    // count of one workbook may be taken over by the next.
    check('run_batch progress', progress.length >= 1 && progress.length <= 2 && progress.every((p) => p.total === 2) &&
      progress.every((p, i) => i === 0 || p.done > progress[i - 1].done) && progress[progress.length - 1].done === 2, progress);
    check('run_batch reply', report.files.length === 2 && report.shrunk + report.unchanged === 2 && report.failed === 0 &&
      Object.keys(report).join() === 'files,total_before_bytes,total_after_bytes,shrunk,unchanged,failed,unreadable,elapsed_seconds', report);
    stopSteps();
    stopProgress();

    // A stop right after the start stops the run; its reply is still a full report.
    const stopping = api.invoke('run_batch', { paths: [TEST.many], output: TEST.stopOut, transforms: ['lossless'], minSavingPercent: 0 });
    const stopReply = await api.invoke('stop');
    const stopped = await stopping;
    check('stop', stopReply === null && stopped.failed > 0 && stopped.files.filter((f) => f.outcome === 'failed')
      .every((f) => f.why === 'stopped' || f.error === 'operation cancelled'), { stopReply, failed: stopped.failed });

    const second = await failure(Promise.all([
      api.invoke('run_batch', { paths: [TEST.two], output: TEST.out + '-again', transforms: [], minSavingPercent: 0 }),
      api.invoke('run_batch', { paths: [TEST.two], output: TEST.out + '-again', transforms: [], minSavingPercent: 0 })]));
    check('a second run is refused', second.error === 'A run is already in progress.', second);
    await new Promise((resolve) => setTimeout(resolve, 500));

    const unknown = await failure(api.invoke('Stop'));
    check('unknown command refused naming it', unknown.error === 'command Stop not found', unknown);
    const shell = await failure(api.invoke('dialog:message', { message: 'hi' }));
    check('shell command refused naming it', shell.error === 'shell command dialog:message is not allowed for this page', shell);
    const badArgs = await failure(api.invoke('queue', { paths: 'x' }));
    check('argument error names command and key', /queue/.test(badArgs.error) && /paths/.test(badArgs.error), badArgs);
    const reveal = await failure(api.invoke('reveal', { path: TEST.file }));
    check('reveal of a file', reveal.error === `${TEST.file} is not a folder that is there`, reveal);

    window.__inlineRan = false;
    const inline = document.createElement('script');
    inline.textContent = 'window.__inlineRan = true;';
    document.body.appendChild(inline);
    await new Promise((resolve) => setTimeout(resolve, 100));
    check('an inline script does not run', window.__inlineRan === false, null);
    const fallback = await (await fetch('/icons/missing.png')).text();
    check('a missing file is answered with index.html', fallback.startsWith('<!doctype html>') || fallback.startsWith('<!DOCTYPE html>'), fallback.slice(0, 40));

    // Navigation away from the application's own pages is refused: the
    // page, and this script, stay.
    location.href = 'file:///etc/hostname';
    await new Promise((resolve) => setTimeout(resolve, 500));
    check('navigation stays on the own origin', location.href === 'korvane://app/index.html', location.href);

    // Everything the chooser lists in TEST.pick: two workbooks and a folder;
    // the text file is not a workbook and is not offered.
    const picked = await api.invoke('pick');
    const expected = ['Book A.xlsx', 'été.xlsm', 'sub'].map((name) => `${TEST.pick}/${name}`);
    check('pick returns the chosen files and folders', picked.length === 3 &&
      JSON.stringify([...picked].sort()) === JSON.stringify(expected.sort()), picked);
    const folder = await api.dialog.open({ directory: true });
    check('the folder chooser returns the chosen folder', folder === TEST.pick, folder);
  } catch (error) {
    results.error = String(error && error.stack || error);
  }
  post({ kind: 'result', text: JSON.stringify(results) });

  // After the screenshot: start a long run and close the window during it.
  window.addEventListener('korvane-test-continue', () => {
    api.invoke('run_batch', { paths: [TEST.many], output: TEST.closeOut, transforms: ['all'], minSavingPercent: 0 });
    post({ kind: 'close' });
  }, { once: true });
})();
