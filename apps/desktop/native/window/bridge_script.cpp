/*
 * Builds the page-side bridge as one constant script. An immediately run function keeps private
 * copies of the handler's post and of JSON.parse and JSON.stringify, then defines a frozen,
 * non-writable window.korvane. Calls go out as JSON text {command, args}, and the reply's ok field
 * decides whether the promise resolves with value or rejects with error.
 */
#include "window/bridge_script.h"

namespace korvane::desktop {

// An args of undefined is sent as {}, and args that cannot be stringified reject without posting
// anything. Listeners run over a copy of their set, so unlistening during a delivery is allowed,
// and one that throws is logged while the rest still run.
std::string_view bridge_script() {
  // Everything the page could tamper with is captured before the page runs.
  static constexpr std::string_view kScript = R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.korvane;
  const post = handler.postMessage.bind(handler);
  const parse = JSON.parse, stringify = JSON.stringify;
  const listeners = new Map();

  function invoke(command, args) {
    let message;
    try {
      message = stringify({ command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error && error.message || error));
    }
    return post(message).then(
      (text) => {
        const reply = parse(text);
        if (reply.ok) return reply.value;
        throw reply.error;
      },
      (error) => { throw String(error && error.message || error); });
  }

  function unlisten(event, callback) {
    const set = listeners.get(String(event));
    if (set) set.delete(callback);
  }

  function listen(event, callback) {
    const name = String(event);
    if (typeof callback !== 'function') throw new TypeError('listen needs a function');
    if (!listeners.has(name)) listeners.set(name, new Set());
    listeners.get(name).add(callback);
    return () => unlisten(name, callback);
  }

  function deliver(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const callback of Array.from(set)) {
      try { callback(payload, event); } catch (error) { console.error(error); }
    }
  }

  const api = {
    invoke, listen, unlisten,
    dialog: Object.freeze({ open: (options) => invoke('dialog:open', options) }),
  };
  Object.defineProperty(api, '__event', { value: deliver });
  Object.defineProperty(window, 'korvane', { value: Object.freeze(api), enumerable: true });
})();
)JS";
  // The view points into static storage, so callers may keep it for the whole run.
  return kScript;
}

}  // namespace korvane::desktop
