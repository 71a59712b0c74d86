// The page side of keyboard_test.sh: tells where the focus is and where its
// ring should be drawn, each time keyboard_test.sh asks (after each key it
// presses); the keys themselves are real X key presses. Notes when Show
// copies is pressed, and how long the stopped run took to show after the
// key on Stop.
(async () => {
  const post = (message) => window.webkit.messageHandlers.korvaneTest.postMessage(JSON.stringify(message));
  const $ = (selector) => document.querySelector(selector);
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
  const now = () => performance.now();

  let copiesShown = 0;
  let stopPressedAt = 0;
  let stoppedShownMs = null;
  $('#open-out').addEventListener('click', (event) => event.isTrusted && (copiesShown += 1));
  $('#stop').addEventListener('click', (event) => {
    if (!event.isTrusted) return;
    stopPressedAt = now();
    const watch = () => {
      if ($('#kpi').textContent.startsWith('saved ')) stoppedShownMs = Math.round(now() - stopPressedAt);
      else requestAnimationFrame(watch);
    };
    requestAnimationFrame(watch);
  });

  // The focused control, and the box its ring fills (CSS pixels of the
  // page), from its outline as the stylesheet sets it.
  function focus() {
    const focused = document.activeElement;
    if (!focused || focused === document.body) return { focus: focused ? 'BODY' : null, ring: false };
    const style = getComputedStyle(focused);
    const width = style.outlineStyle === 'none' ? 0 : parseFloat(style.outlineWidth);
    const reach = parseFloat(style.outlineOffset) + width;
    const box = focused.getBoundingClientRect();
    return {
      focus: focused.id || focused.dataset.themeSet || focused.tagName,
      ring: focused.matches(':focus-visible'),
      outer: { left: box.left - reach, top: box.top - reach, right: box.right + reach, bottom: box.bottom + reach },
      width,
      corner: Math.max(width, parseFloat(style.borderTopLeftRadius) + reach),
      colour: (style.outlineColor.match(/\d+/g) ?? []).slice(0, 3).map(Number),
    };
  }

  window.addEventListener('korvane-test-continue', async () => {
    // Drawn first: the screenshot that follows shows this state.
    await frame();
    await frame();
    post({
      kind: 'result',
      text: JSON.stringify({
        ...focus(),
        innerWidth,
        innerHeight,
        kpi: $('#kpi').textContent,
        dest: $('#dest-path').textContent,
        stop: $('#stop').hidden ? null : $('#stop').textContent,
        copiesShown,
        stoppedShownMs,
      }),
    });
  });
  while (document.querySelectorAll('#reductions .red').length !== 10) await new Promise((resolve) => setTimeout(resolve, 50));
  post({ kind: 'result', text: JSON.stringify({ ready: true }) });
})();
