/*
 * Maps the report enums to the names the page reads and builds a failed report.
 */
#include "engine/file_report.h"

namespace korvane {

std::string_view step_reason_name(StepReason reason) {
  switch (reason) {
    case StepReason::DestinationTaken: return "destination_taken";
    case StepReason::NameTaken: return "name_taken";
    case StepReason::Stopped: return "stopped";
    case StepReason::Other: return "other";
  }
  // Reached only for a value outside the enumerators, which falls back to "other".
  return "other";
}

std::string_view Outcome::kind_name(Kind kind) {
  switch (kind) {
    case Kind::Shrunk: return "shrunk";
    case Kind::Unchanged: return "unchanged";
    case Kind::Failed: return "failed";
  }
  return "failed";
}

FileReport FileReport::failed(const std::filesystem::path& path, std::string error, StepReason why,
                              std::uint64_t size) {
  // Equal before and after sizes with an empty savings list make a failed report show no saving.
  FileReport report;
  report.path = path.native();
  report.before_bytes = size;
  report.after_bytes = size;
  report.outcome = Outcome::failed(std::move(error), why);
  return report;
}

}  // namespace korvane
