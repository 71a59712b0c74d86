// The end of the run command, apart from its window.
#pragma once

#include <string>

#include "batch/batch_report.h"
#include "run/run_request.h"
#include "run/run_state.h"
#include "vocabulary/result.h"

namespace korvane::run {

// The end of a run command: frees `Busy` first, so that a page starting the
// next run the moment it reads the reply finds it free, then writes the
// job's report as the reply JSON, or passes the job's error on.
Result<std::string> finish_run(AcceptedRun accepted, Result<batch::BatchReport> job);

}  // namespace korvane::run
