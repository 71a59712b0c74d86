// The `run_batch` command: accepts a run on the main thread and works it on
// a background task, its progress going to the page as events.
#pragma once

#include "commands/call.h"

namespace korvane::desktop {

// Reads `paths`, `output`, `transforms` and `minSavingPercent`, takes
// `Busy` and clears `Cancelled` here, on the dispatching thread, so that a
// stop dispatched after this call stops this run. Then runs the job on a
// background task and replies with the run's report, after every event of
// the run. Refusals (an argument, a run already in progress, an unknown
// reduction, the destination) reply with their text and run nothing. When
// memory runs out outside the workbooks' own handling, or no task can be
// started, the reply is a failure that says so; the call never throws, and
// replies exactly once.
void start_run(Call call);

}  // namespace korvane::desktop
