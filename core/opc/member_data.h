// The member pass: every member inflated, counted, checked against its
// declaration and CRC-32, hashed, and the needed parts held in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "opc/central_directory.h"
#include "opc/relationships.h"
#include "opc/retention.h"
#include "opc/source_workbook.h"
#include "support/zip/zip_reader.h"
#include "vocabulary/progress_callback.h"
#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::opc {

struct MemberData {
  std::vector<Member> members;  // no content types or categories yet
  NameMap names;  // every member's lower-cased name to its stored name
  PartMap retained;  // keyed by lower-cased name
  std::uint64_t compressed_bytes = 0;
  std::uint64_t decompressed_bytes = 0;
};

// A check that reads a member's bytes as this pass takes them, so that
// they are inflated once for both. It gets the bytes after they were
// counted and hashed, and may stop reading early; the pass reads the rest.
// Its error fails the pass, unless the pass failed first.
using MemberCheck = std::function<Status(InputStream& bytes)>;
// Checks by member name, as stored.
using MemberChecks = std::map<std::string, MemberCheck, std::less<>>;

// Reads the members of `reader`, which must list the same members as
// `entries`, in central-directory order, through `buffer`, handing the
// bytes of the members named in `checks` to their checks, and holding the
// parts that `retention` asks for.
Result<MemberData> read_member_data(const zip::ZipReader& reader,
                                    const std::vector<CentralEntry>& entries, const Limits& limits,
                                    ProgressCallback& progress, std::span<char> buffer,
                                    const MemberChecks& checks, Retention retention);

}  // namespace korvane::opc
