// What the page asks for when it starts a run, checked and turned into the
// run's options before any file is touched.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/options.h"
#include "run/run_state.h"
#include "vocabulary/result.h"

namespace korvane::run {

// The arguments of the run command, as the page sends them.
struct RunRequest {
  std::vector<std::string> paths;       // workbooks and folders to shrink
  std::string output;                   // the destination folder
  std::vector<std::string> transforms;  // "all", "lossless", "none" or reduction keys
  double min_saving_percent = 0;        // of the source's size
};

// The run's options from the defaults: the reductions that the words
// select (an unknown word fails with "Unknown reduction: {}"), the
// destination as given, and the minimum saving percent divided by 100 (no
// clamping). The stop flag is left unset. Refuses the destination as
// batch::check_destination does. A queued path is not checked here: one
// that cannot be used (a NUL byte in it, say) becomes a line of the run's
// `unreadable`, and the run goes on with the others.
Result<BatchOptions> run_options(const RunRequest& request);

// A run that has been accepted: `Busy` is held until `busy` is released,
// and the options carry the cleared stop flag.
struct AcceptedRun {
  BusyGuard busy;
  std::vector<std::filesystem::path> paths;
  BatchOptions options;
};

// Everything the run command does before it hands the run to a worker, in
// this order: the test-and-set of `busy`, the request's options, then
// clearing `cancelled` and sharing it with the options. Call it on the
// thread that dispatches the page's commands, before handing off, so that
// every stop dispatched after it is ordered after the clear and stops this
// run. On an error nothing is held and `cancelled` is untouched.
Result<AcceptedRun> accept_run(Busy& busy, const Cancelled& cancelled, const RunRequest& request);

}  // namespace korvane::run
