/*
 * Checks a run request and turns it into batch options, then accepts the run by taking Busy and
 * sharing a freshly cleared stop flag.
 */
#include "run/run_request.h"

#include "batch/destination.h"
#include "transforms/reduction_words.h"

namespace korvane::run {

Result<BatchOptions> run_options(const RunRequest& request) {
  KORVANE_ASSIGN_OR_RETURN(const TransformSet selected, transforms::parse_reduction_words(request.transforms));
  const std::filesystem::path destination(request.output);
  KORVANE_TRY(batch::check_destination(destination));
  BatchOptions options(destination);
  options.selected = selected;
  // A percent of 2 gives 0.02. Nothing clamps the value, so 150 gives 1.5 and -5 gives -0.05.
  options.min_saving_fraction = request.min_saving_percent / 100.0;
  return options;
}

Result<AcceptedRun> accept_run(Busy& busy, const Cancelled& cancelled, const RunRequest& request) {
  KORVANE_ASSIGN_OR_RETURN(BusyGuard guard, busy.try_start());
  // If the options fail here, the local guard is destroyed on return and Busy is free again.
  KORVANE_ASSIGN_OR_RETURN(BatchOptions options, run_options(request));
  // The stop is cleared only after both checks pass, so a refused request leaves a pending stop in
  // place.
  cancelled.clear();
  options.stop_flag = cancelled.flag();
  return AcceptedRun{std::move(guard), {request.paths.begin(), request.paths.end()}, std::move(options)};
}

}  // namespace korvane::run
