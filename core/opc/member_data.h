// The member pass: every member inflated, counted, checked against its
// declaration and CRC-32, hashed, and the needed parts held in memory.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "opc/central_directory.h"
#include "opc/relationships.h"
#include "opc/source_workbook.h"
#include "progress_callback.h"
#include "resource_limits.h"
#include "result.h"
#include "support/zip/zip_reader.h"

namespace korvane::opc {

struct MemberData {
  std::vector<Member> members;  // no content types or categories yet
  NameMap names;  // every member's lower-cased name to its stored name
  PartMap retained;  // keyed by lower-cased name
  std::uint64_t compressed_bytes = 0;
  std::uint64_t decompressed_bytes = 0;
};

// Reads the members of `reader`, which must list the same members as
// `entries`, in central-directory order, through `buffer`.
Result<MemberData> read_member_data(const zip::ZipReader& reader,
                                    const std::vector<CentralEntry>& entries, const Limits& limits,
                                    ProgressCallback& progress, std::span<char> buffer);

}  // namespace korvane::opc
