// The last step of one workbook: keep the source, fail, or publish the
// proven candidate under the destination name without overwriting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file_report.h"
#include "engine/options.h"
#include "support/temp_file.h"

namespace korvane::engine {

// What a candidate that passed every check brings to the decision.
struct ProvenCandidate {
  std::uint64_t source_length = 0;     // the input length the strict read found
  std::uint64_t candidate_length = 0;  // the candidate's length
  std::vector<MeasuredSaving> savings;
};

// Unchanged when the candidate is not smaller or saves less than the
// threshold; failed when the run was stopped or publishing fails; shrunk
// once the candidate is published. `size` is the caller's measure of the
// source.
FileReport publish_or_keep(const std::filesystem::path& source_path, const std::filesystem::path& destination,
                           TempFile& candidate, const BatchOptions& options, std::uint64_t size,
                           ProvenCandidate proven);

}  // namespace korvane::engine
