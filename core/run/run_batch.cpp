/*
 * Ends a run: it frees Busy first, then writes the job's report as the reply JSON or passes the
 * job's error on.
 */
#include "run/run_batch.h"

#include "run/batch_report_json.h"

namespace korvane::run {

Result<std::string> finish_run(AcceptedRun accepted, Result<batch::BatchReport> job) {
  accepted.busy.release();
  if (!job) return job.take_error();
  return batch_report_json(*job);
}

}  // namespace korvane::run
