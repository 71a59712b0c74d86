// The run's threads give way to the window: a run keeps every core busy,
// and the window's main thread and the web view's page must still get the
// processor the moment they have work, or the page's stop, its timers and
// its events wait behind the workbooks.
#pragma once

namespace korvane::desktop {

// How much lower than a normal thread a run's threads stand (a nice value).
// At 10 a normal thread that wakes up takes the processor from them at once,
// while on an otherwise idle machine they still get all of it.
inline constexpr int kBackgroundNice = 10;

// Lowers the calling thread's scheduling priority to kBackgroundNice (a
// thread that already stands lower keeps its own); threads that it starts
// afterwards inherit the lower priority, other threads of the process keep
// theirs. One-way: an unprivileged thread cannot raise its priority again,
// so call it only on a thread that ends with its work. False, with the
// priority unchanged, when the system refuses; the work then runs at the
// normal priority.
bool lower_to_background_priority();

}  // namespace korvane::desktop
