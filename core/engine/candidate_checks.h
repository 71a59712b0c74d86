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
#include "vocabulary/result.h"
#include "support/file.h"

namespace korvane::engine {

// Reads the candidate back with the strict reader under `limits` (the run's,
// with input_bytes set to output_bytes) and drops the held parts. The
// members named in `checks` go to their checks as they are read, so that
// they are inflated once for both.
Result<SourceWorkbook> reread_candidate(const File& candidate, const Limits& limits, ProgressCallback& progress,
                                        const opc::MemberChecks& checks = {});

// Proves the candidate as a whole from the records of the two strict reads:
// the planned members are there, every replaced part holds exactly its
// planned bytes, and every other member that was not streamed has the
// source's size and digest. A copied member is not read again: its source
// bytes were hashed against the record while they were copied, and the
// re-read hashed what the candidate holds.
Status verify_candidate(const std::vector<Member>& source_members,
                        const std::vector<Member>& candidate_members, const std::set<std::string>& removed,
                        const std::map<std::string, std::string>& replaced,
                        const std::set<std::string>& streamed, ProgressCallback& progress);

}  // namespace korvane::engine
