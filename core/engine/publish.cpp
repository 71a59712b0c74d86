#include "engine/publish.h"

#include <cerrno>
#include <cmath>
#include <unistd.h>

#include "support/display_path.h"

namespace korvane::engine {

namespace {

FileReport unchanged(const std::filesystem::path& source_path, std::uint64_t size, const char* reason) {
  FileReport report;
  report.path = source_path.native();
  report.before_bytes = size;
  report.after_bytes = size;
  report.outcome = Outcome::unchanged(reason);
  return report;
}

// Whether the saving falls short of the threshold; a comparison with a NaN
// on either side does not hold the candidate back.
bool below_threshold(const BatchOptions& options, const ProvenCandidate& proven, std::uint64_t size) {
  const double saved = static_cast<double>(proven.source_length - proven.candidate_length) /
                       static_cast<double>(std::max<std::uint64_t>(size, 1));
  return options.min_saving_fraction > saved;
}

}  // namespace

FileReport publish_or_keep(const std::filesystem::path& source_path, const std::filesystem::path& destination,
                           TempFile& candidate, const BatchOptions& options, std::uint64_t size,
                           ProvenCandidate proven) {
  if (proven.source_length <= proven.candidate_length) {
    return unchanged(source_path, size, "already as small as this engine can make it");
  }
  if (below_threshold(options, proven, size)) return unchanged(source_path, size, "saving below the threshold");
  if (::lseek(candidate.file().fd(), 0, SEEK_SET) < 0) {
    return FileReport::failed(source_path, IoError::from_errno(errno).text, StepReason::Other, size);
  }
  if (options.stopped()) {
    return FileReport::failed(source_path, "the run was stopped before this file was written; nothing was published",
                              StepReason::Stopped, size);
  }
  // The report is made before the copy takes its name: once it is
  // published nothing may fail, not even for want of memory.
  FileReport report;
  report.path = source_path.native();
  report.before_bytes = size;
  report.after_bytes = proven.candidate_length;
  report.savings = std::move(proven.savings);
  report.outcome = Outcome::shrunk();
  if (auto persisted = candidate.persist(destination); !persisted) {
    const IoError& error = persisted.error();
    // Only a name that is taken is the destination's fault; a full disk or a
    // vanished folder is reported as the failure it is.
    if (error.os_code != EEXIST) return FileReport::failed(source_path, error.text, StepReason::Other, size);
    return FileReport::failed(
        source_path, display_path(destination) + " is already there. Nothing was overwritten. (" + error.text + ")",
        StepReason::DestinationTaken, size);
  }
  return report;
}

}  // namespace korvane::engine
