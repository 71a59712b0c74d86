// The page side of list_scroll_moves.sh (after list_bench_page.js). Waits
// for the dropped folders' rows and chooses the destination; then, with its
// recorders on, asks the script for each move of FLOW.moves ("move
// {move}"), first idle and then FLOW.runFirstMs after pressing Shrink,
// each from its own place in the list; then stops the run. For each place
// of FLOW.clears, idle (before Shrink) and after the stopped run (after-run: the rows
// show their results): puts the list there,
// presses Clear, has the script drag the folders onto the window again
// ("requeue") and checks, in each frame for a second after the new queue's
// reply shows, whether rows cover the whole view; a screenshot follows
// ("shot"). Reports every move with what the recorders noted.
const rowsFor = (place) => ({ top: 0, middle: Math.floor(FLOW.count / 2), end: FLOW.count })[place];

// Once the list has stood still for a second (at most 60 s): a loaded
// machine may hand the page a move's last input seconds after it was made.
async function settled() {
  const rows = $('#rows');
  const end = now() + 60000;
  let top = rows.scrollTop;
  let still = now();
  while (now() < still + 1000 && now() < end) {
    await frame();
    if (rows.scrollTop !== top) [top, still] = [rows.scrollTop, now()];
  }
}

async function doMoves(phase) {
  const moves = [];
  for (const move of FLOW.moves) {
    await placeList(move.atRow);
    if (move.kind === 'key' || move.kind === 'taps') $('#rows').focus();
    const from = $('#rows').scrollTop;
    await ask('move', { ...move, phase, rect: listRect() });
    await settled();
    const over = now();
    const rows = $('#rows');
    // Whether the run was still going when the move was over.
    const running = !$('#stop').hidden;
    moves.push({ phase, name: move.name, running, over, from, to: rows.scrollTop, max: rows.scrollHeight - rows.clientHeight });
  }
  return moves;
}

// How many pixels of the list's view no row covers, read in the frame.
function uncoveredPx() {
  const rows = $('#rows');
  const top = rows.getBoundingClientRect().top + rows.clientTop;
  const bottom = top + rows.clientHeight;
  const spans = [...rows.querySelectorAll('.tr')]
    .map((row) => row.getBoundingClientRect())
    .filter((box) => box.bottom > top && box.top < bottom)
    .map((box) => [Math.max(top, box.top), Math.min(bottom, box.bottom)])
    .sort((a, b) => a[0] - b[0]);
  let at = top;
  let uncovered = 0;
  for (const [from, to] of spans) {
    uncovered += Math.max(0, from - at);
    at = Math.max(at, to);
  }
  return Math.round(uncovered + Math.max(0, bottom - at));
}

async function clearAndRequeue(phase, place) {
  await placeList(rowsFor(place));
  const from = Math.round($('#rows').scrollTop / ROW_HEIGHT);
  $('#clear').click();
  await until(() => !kpi().startsWith(`${FLOW.count} workbooks`), 'the cleared list', 30000);
  await frame();
  let replied = null;
  const observer = new MutationObserver(() => {
    if (replied === null && kpi().startsWith(`${FLOW.count} workbooks`)) replied = now();
  });
  observer.observe($('#kpi'), { childList: true, characterData: true, subtree: true });
  const dropped = ask('requeue', { phase, place });
  await until(() => replied !== null, 'the new queue', 300000);
  // Each frame for a second from the reply: when it was, where the list
  // stands and how much of its view no row covers.
  const frames = [];
  while (now() < replied + 1000) {
    await frame();
    frames.push([now(), Math.round($('#rows').scrollTop / ROW_HEIGHT), uncoveredPx()]);
  }
  observer.disconnect();
  await dropped;
  const shot = `clear-${phase}-${place}`;
  await ask('shot', { name: shot, rect: listRect() });
  return { phase, place, from, replied, frames, shot };
}

runBench(async () => {
  await queueAndChoose();
  const stopRecording = record();
  const moves = await doMoves('idle');
  const clears = [];
  for (const place of FLOW.clears) clears.push(await clearAndRequeue('idle', place));
  $('#run').click();
  await sleep(FLOW.runFirstMs);
  moves.push(...(await doMoves('run')));
  const recorded = stopRecording();
  await stopRun();
  for (const place of FLOW.clears) clears.push(await clearAndRequeue('after-run', place));
  return { moves, clears, ...recorded };
});
