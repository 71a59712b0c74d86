// The application's start: the display, the shared state, the compiled
// configuration and the window.
#pragma once

namespace korvane::desktop {

// The process's exit status is 101 when the application cannot start (no
// display, a build without its page): the reason goes to standard error
// after "failed to start Korvane".
int run_desktop_app();

}  // namespace korvane::desktop
