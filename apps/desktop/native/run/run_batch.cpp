/*
 * Runs a batch command on the calling thread: accept_run checks the request and takes Busy,
 * run_batch_job does the work, and finish_run frees Busy and turns the report into the reply.
 */
#include "run/run_batch.h"

#include "batch/run_batch_job.h"
#include "run/batch_report_json.h"

namespace korvane::desktop {

Result<std::string> finish_run(AcceptedRun accepted, Result<batch::BatchReport> job) {
  // Released before the error check, so a failed job also leaves Busy free.
  accepted.busy.release();
  if (!job) return job.take_error();
  return batch_report_json(*job);
}

Result<std::string> run_batch(Busy& busy, const Cancelled& cancelled, const RunRequest& request,
                              const EventSink& sink, unsigned workers) {
  KORVANE_ASSIGN_OR_RETURN(AcceptedRun accepted, accept_run(busy, cancelled, request));
  auto job = batch::run_batch_job(accepted.paths, accepted.options, sink, workers);
  return finish_run(std::move(accepted), std::move(job));
}

}  // namespace korvane::desktop
