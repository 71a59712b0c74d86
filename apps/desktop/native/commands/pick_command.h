// The `pick` command: the native chooser for workbooks and folders, run on
// the main thread while the command's task waits for its answer.
#pragma once

#include "commands/call.h"

namespace korvane::desktop {

// The command's body, on a background task: queues the chooser to the main
// thread and replies with the chosen paths as a JSON array of texts, in the
// chooser's order ([] when cancelled). Fails with the shell's text when the
// chooser cannot be queued, and with "receiving on a closed channel" when it
// is dropped without answering.
void run_pick(const Call& call);

}  // namespace korvane::desktop
