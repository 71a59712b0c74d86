// The script that the shell injects into the page before the page's own
// scripts run: the one global object `window.korvane`.
#pragma once

#include <string_view>

namespace korvane::desktop {

// The name of the web view's message handler the script posts calls to.
inline constexpr const char* kBridgeHandler = "korvane";
// The page-side function through which the shell delivers events.
inline constexpr std::string_view kEventEntry = "window.korvane.__event";

// window.korvane:
//   invoke(command, args) -> Promise: resolves to the reply's value, or
//     rejects with the plain error text.
//   listen(event, handler) -> function that stops listening; the handler
//     gets (payload, event name), events in the order they were sent.
//   unlisten(event, handler).
//   dialog.open({directory: true}) -> Promise of the chosen folder's path,
//     or null when cancelled.
// The shell's events: "file-step" and "batch-progress" during a run, and
// for files dragged over the window "drag-enter" ({}), "drag-leave" ({})
// and "drag-drop" ({"paths": [...]}).
std::string_view bridge_script();

}  // namespace korvane::desktop
