// The one door through which the page's calls of the application's own
// commands come in.
#pragma once

#include "commands/call.h"

namespace korvane::desktop {

// Called by the shell on the main thread for every call that is not one of
// the shell's own. The names are matched byte for byte:
// - "transforms", "reveal", "stop" run here and reply before it returns;
// - "queue", "pick" and "run_batch" are handed to a background task and
//   reply when it ends; this returns at once. Consecutive "queue" calls
//   reply in the order they came.
// True for those six, whatever their outcome (the reply carries it). False
// for any other name, without a reply: the shell then refuses the call
// itself, naming the command.
bool invoke_handler(Call call);

}  // namespace korvane::desktop
