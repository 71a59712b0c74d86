// The central directory, read header by header and checked field by field.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "opc/end_record.h"
#include "support/file.h"
#include "support/file_cursor.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::opc {

// What one central header says about its member; kept while the archive is
// being checked.
struct CentralEntry {
  std::string name;
  std::uint64_t compressed_size = 0;
  std::uint64_t size = 0;  // declared uncompressed size
  std::uint64_t local_header_offset = 0;
  std::uint32_t crc32 = 0;
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
};

// Reads every header between the bounds' offset and the end record, in
// order, reporting before each one (structure stage). Refuses encryption,
// ZIP64, methods other than stored and deflate, newer versions, special
// files, bad or case-aliased names, and declared sizes beyond `limits`.
Result<std::vector<CentralEntry>> read_central_directory(const File& file,
                                                         const CentralDirectoryBounds& bounds,
                                                         const Limits& limits,
                                                         ProgressCallback& progress);

// Record reads through a cursor, shared with the walk of the local entries:
// a failed read becomes Error::Io.
// Fills `record` from the cursor.
Status read_record(FileCursor& cursor, std::span<char> record);
// The next `length` bytes: a name, an extra field.
Result<std::string> read_field(FileCursor& cursor, std::size_t length);

}  // namespace korvane::opc
