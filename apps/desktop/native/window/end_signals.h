// The signals that ask the application to end, as a terminal, a session
// manager, `kill`, a timer or a limit send them: SIGTERM, SIGINT, SIGHUP,
// SIGUSR1, SIGUSR2, SIGPOLL, SIGPWR, SIGALRM, SIGVTALRM, SIGPROF and SIGXCPU.
// The fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) are left to
// end the process: after one, nothing of it can be trusted to clean up.
#pragma once

#include <functional>

namespace korvane::desktop {

// From now on each end signal calls `on_end` with its number on the main
// loop, where it may touch the window like any other callback; the same
// signal may come again (a timer, the processor-time limit). A signal that
// is not at its default when this is called stays as it is: one ignored
// from the start stays ignored, as `nohup` and background jobs of a shell
// without job control expect, and one that a library handles stays its.
// SIGXFSZ is ignored, so that a copy that would pass the file-size limit
// fails to be written, as on a full disk, instead of ending the process.
// Call once, on the main thread; when the signals cannot be watched (no
// pipe to be had), they keep their default.
void handle_end_signals(std::function<void(int)> on_end);

// The web engine suspends its own threads for garbage collection with a
// signal of its choice, SIGUSR1 unless the environment names another
// (JSC_SIGNAL_FOR_GC); a SIGUSR1 from another program then crashes the
// application. Names a real-time signal instead, unless the environment
// already chose. Call before GTK starts, while no other thread runs.
void free_end_signals_from_web_engine();

}  // namespace korvane::desktop
