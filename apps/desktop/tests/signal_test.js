// Runs inside the real window (test build), after the page has loaded.
// `TEST` is prepended by signal_test.sh: {many, out, when}. Reports "ready"
// when the moment to send the signal has come: at once ("idle"), once a
// workbook of the run is half done ("step"), or once the first workbook of
// the run has ended ("done"). Reports "ended" instead when the run replied
// first, which would make the test pointless.
(async () => {
  const api = window.korvane;
  const post = (message) => window.webkit.messageHandlers.korvaneTest.postMessage(JSON.stringify(message));
  let told = false, replied = false;
  const tell = () => {
    if (told) return;
    told = true;
    post({ kind: 'result', text: replied ? 'ended' : 'ready' });
  };
  if (TEST.when === 'idle') return tell();
  api.listen('file-step', (step) => {
    if (TEST.when === 'step' ? step.fraction >= 0.5 : step.outcome !== null) tell();
  });
  api.invoke('run_batch', { paths: [TEST.many], output: TEST.out, transforms: ['all'], minSavingPercent: 0 })
    .then(() => { replied = true; tell(); }, (error) => post({ kind: 'result', text: `refused: ${error}` }));
})();
