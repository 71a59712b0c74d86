// The end of central directory record: found at the very end of the file
// and checked before anything else of the archive is trusted.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "support/file.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::opc {

// Where the central directory lies, as the end record states it.
struct CentralDirectoryBounds {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t entries = 0;
  std::uint64_t end_record_offset = 0;  // the directory must end exactly here
};

// Reads the tail of a file of `length` bytes (at least 22), finds the end
// record (by zip::find_end_record, as the archive reader does) and checks it: one disk, no ZIP64, at least one entry, within
// `limits`, and the central directory right in front of it.
Result<CentralDirectoryBounds> read_end_record(const File& file, std::uint64_t length,
                                               const Limits& limits);

}  // namespace korvane::opc
