// The proof of a finished candidate before it may be published.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/options.h"
#include "engine/progress.h"
#include "opc/member_data.h"
#include "opc/source_workbook.h"
#include "support/file.h"
#include "vocabulary/result.h"

namespace korvane::engine {

// Reads the candidate back with the strict reader under `limits` (the run's,
// with input_bytes set to output_bytes), holding meanwhile only the parts
// that the package and workbook checks read, and none after it. The
// members named in `checks` go to their checks as they are read, so that
// they are inflated once for both.
Result<SourceWorkbook> reread_candidate(const File& candidate, const Limits& limits, ProgressCallback& progress,
                                        const opc::MemberChecks& checks = {});

// The size and digest of a part's planned new bytes: all that the proof of
// the candidate needs of them once they are written.
struct PlannedBytes {
  std::uint64_t size = 0;
  std::string digest;  // BLAKE3, 64 lower-case hex digits
};

// The planned bytes of each replaced part, by name.
std::map<std::string, PlannedBytes> planned_digests(const std::map<std::string, std::string>& replaced);

// Proves the candidate as a whole from the records of the two strict reads:
// the planned members are there, every replaced part holds exactly its
// planned bytes, and every other member that was not streamed has the
// source's size and digest. A copied member is not read again: its source
// bytes were hashed against the record while they were copied, and the
// re-read hashed what the candidate holds.
Status verify_candidate(const std::vector<Member>& source_members,
                        const std::vector<Member>& candidate_members, const std::set<std::string>& removed,
                        const std::map<std::string, PlannedBytes>& replaced,
                        const std::set<std::string>& streamed, ProgressCallback& progress);

}  // namespace korvane::engine
