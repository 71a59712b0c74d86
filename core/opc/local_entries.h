// The local entries: each local header, its data and its data descriptor,
// packed from offset 0 up to the central directory without gaps, and each
// agreeing with its central header.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "opc/central_directory.h"
#include "support/file.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/result.h"

namespace korvane::opc {

// CRC-32, compressed size and uncompressed size, in this order.
using RecordedValues = std::array<std::uint32_t, 3>;

// True when a local header that defers its values to a data descriptor
// still records one (non-zero) that differs from the central directory.
bool any_recorded_mismatch(const RecordedValues& local, const RecordedValues& central);

// Walks the local entries in offset order, reporting before each one
// (structure stage), and checks that they tile the file from offset 0 to
// `central_directory_offset` exactly.
Status check_local_entries(const File& file, const std::vector<CentralEntry>& entries,
                           std::uint64_t central_directory_offset, ProgressCallback& progress);

}  // namespace korvane::opc
