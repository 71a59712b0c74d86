// One workbook from its source to a verified, smaller copy published
// without overwriting anything: or left unchanged, or failed with a reason.
#pragma once

#include <cstdint>
#include <filesystem>

#include "engine/file_report.h"
#include "engine/options.h"
#include "engine/progress.h"
#include "support/file.h"

namespace korvane {

// Never fails as such: every failure of this workbook becomes a failed
// report, running out of memory included ("resource limit exceeded:
// memory"; nothing is left behind). Takes over `source_file` and closes it before returning. `size` is
// the source's length as the caller measured it (0 when unknown).
FileReport shrink_workbook(const std::filesystem::path& source_path, File source_file,
                           const std::filesystem::path& destination, const BatchOptions& options,
                           std::uint64_t size, const EventSink& sink);

}  // namespace korvane
