// The page side of list_scroll_lag.sh (after list_bench_page.js). Waits for
// the dropped folders' rows and chooses the destination; then, before each
// burst of wheel clicks, puts the list where the burst starts, starts the
// recorders and asks the script for the burst ("wheel {burst}"), and stops
// them when the script says the burst and the time after it are over. The
// first burst comes before Shrink is pressed, the others at their times
// after it. Then it stops the run, waits for its result and reports what
// the recorders noted.
async function burst(name, atRow) {
  await placeList(atRow);
  const summary = kpi();
  const stop = record();
  await ask('wheel', { name, rect: listRect() });
  return { name, summary, from: atRow, to: Math.round($('#rows').scrollTop / ROW_HEIGHT), ...stop() };
}

runBench(async () => {
  await queueAndChoose();
  const bursts = [await burst('idle', 0)];
  $('#run').click();
  const shrinkClicked = performance.now();
  for (const { name, afterMs, atRow } of FLOW.bursts) {
    await sleep(Math.max(0, shrinkClicked + afterMs - performance.now()));
    bursts.push(await burst(name, atRow));
  }
  await stopRun();
  return { bursts };
});
