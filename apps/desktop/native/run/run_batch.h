// The run command without its window: accept the request, run the job,
// free `Busy`, write the reply.
#pragma once

#include <string>

#include "batch/batch_report.h"
#include "engine/progress.h"
#include "vocabulary/result.h"
#include "run/run_request.h"
#include "run/run_state.h"

namespace korvane::desktop {

// The end of a run command: frees `Busy` first, so that a page starting the
// next run the moment it reads the reply finds it free, then writes the
// job's report as the reply JSON, or passes the job's error on.
Result<std::string> finish_run(AcceptedRun accepted, Result<batch::BatchReport> job);

// accept_run, run_batch_job on the calling thread with `workers` workers (0:
// one per core), then finish_run. The error's display is the reply text.
// A shell that runs the job elsewhere calls the three steps itself.
Result<std::string> run_batch(Busy& busy, const Cancelled& cancelled, const RunRequest& request,
                              const EventSink& sink, unsigned workers = 0);

}  // namespace korvane::desktop
