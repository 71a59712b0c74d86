/*
 * Turns a RunRequest into the options of an accepted run. check_destination refuses an empty,
 * NUL-holding or relative folder. run_options parses the transform words before it checks the
 * folder, so a bad word is reported first. accept_run claims the busy slot before it builds the
 * options, then clears the cancel flag and ties the options' stop flag to it.
 */
#include "batch/run_request.h"

#include "support/display_path.h"
#include "transforms/reduction_words.h"

namespace korvane::batch {

namespace {

bool holds_nul(const std::filesystem::path& path) { return path.native().find('\0') != std::string::npos; }

Error nul_in_path(const std::filesystem::path& path) {
  return Error::message(display_path(path) + " contains a NUL byte, which no path can hold.");
}

}  // namespace

Status check_destination(const std::filesystem::path& destination) {
  if (destination.empty()) return Error::message("Choose a destination folder before starting a run.");
  if (holds_nul(destination)) return nul_in_path(destination);
  if (!destination.is_absolute()) {
    return Error::message("The destination folder must be a full path: " + display_path(destination) + ".");
  }
  return {};
}

Result<BatchOptions> run_options(const RunRequest& request) {
  KORVANE_ASSIGN_OR_RETURN(const TransformSet selected, transforms::parse_reduction_words(request.transforms));
  const std::filesystem::path destination(request.output);
  KORVANE_TRY(check_destination(destination));
  BatchOptions options(destination);
  options.selected = selected;
  // A percentage becomes a fraction: 25 gives 0.25.
  options.min_saving_fraction = request.min_saving_percent / 100.0;
  return options;
}

Result<AcceptedRun> accept_run(Busy& busy, const Cancelled& cancelled, const RunRequest& request) {
  KORVANE_ASSIGN_OR_RETURN(BusyGuard guard, busy.try_start());
  KORVANE_ASSIGN_OR_RETURN(BatchOptions options, run_options(request));
  // The flag is cleared only once the slot is held and the options are valid, so a refused request
  // leaves an earlier cancel standing.
  cancelled.clear();
  options.stop_flag = cancelled.flag();
  return AcceptedRun{std::move(guard), {request.paths.begin(), request.paths.end()}, std::move(options)};
}

}  // namespace korvane::batch
