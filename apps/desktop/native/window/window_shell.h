// The one window: the web view showing the page, its bridge, drag and drop,
// and the event loop until the window is closed.
#pragma once

#include <memory>

#include "config/compiled_config.h"
#include "commands/call.h"

namespace korvane::desktop {

// Runs the GtkApplication named by `config`'s identity on this (the main)
// thread: builds the window "main" from `config`, loads the page from the
// application's own scheme and runs the event loop until the window
// closes. GTK must be initialised. Closing during a run stops the run, hides
// the window and waits a few seconds at most for the run to end, so that
// its unpublished copies are removed. SIGTERM, SIGINT and SIGHUP do what
// closing does (one the process started with ignored stays ignored). Returns
// the process's exit status: 0 after a close, 128 + the signal's number
// after a signal.
int run_window_shell(const AppConfig& config, std::shared_ptr<SharedState> state);

}  // namespace korvane::desktop
