// The theme: follow the system, light or dark. Loaded as a blocking script in
// the head so the root carries its palette before the first paint; a module
// would run after the first paint and flash the light palette.
(function () {
  'use strict';

  const KEY = 'theme';
  const root = document.documentElement;
  const darkQuery = window.matchMedia('(prefers-color-scheme: dark)');

  // The stored choice; anything but exactly "light" or "dark" means "system",
  // and so does a web view that refuses storage.
  function stored() {
    try {
      const value = localStorage.getItem(KEY);
      return value === 'light' || value === 'dark' ? value : 'system';
    } catch (error) {
      return 'system';
    }
  }

  function mark() {
    for (const button of document.querySelectorAll('[data-theme-set]')) {
      const pressed = button.dataset.themeSet === root.dataset.themeChoice;
      button.setAttribute('aria-pressed', pressed ? 'true' : 'false');
    }
  }

  function apply(choice) {
    root.dataset.themeChoice = choice;
    root.dataset.theme = choice === 'system' ? (darkQuery.matches ? 'dark' : 'light') : choice;
    mark();
  }

  apply(stored());
  // The buttons do not exist yet while the head is parsed.
  document.addEventListener('DOMContentLoaded', mark);
  darkQuery.addEventListener('change', function () {
    if (root.dataset.themeChoice === 'system') apply('system');
  });
  // Listening on the document: the buttons come after this script.
  document.addEventListener('click', function (event) {
    const target = event.target;
    const button = target && typeof target.closest === 'function' ? target.closest('[data-theme-set]') : null;
    if (!button) return;
    const choice = button.dataset.themeSet;
    apply(choice);
    try {
      if (choice === 'system') localStorage.removeItem(KEY);
      else localStorage.setItem(KEY, choice);
    } catch (error) {
      // Storage refused: the choice holds while the window is open.
    }
  });
})();
