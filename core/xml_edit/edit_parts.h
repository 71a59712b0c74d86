// Applies a plan's edits to the package's parts in memory. Worksheet
// operations and element strips are only gathered here; they are applied
// while the new package is streamed.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "opc/source_workbook.h"
#include "support/zip/zip_reader.h"
#include "vocabulary/result.h"
#include "xml_edit/edit.h"

namespace korvane {

// All keys are member names as stored, ordered by their bytes. No key of
// replaced, sheet_ops or strip is also in removed.
struct EditedParts {
  std::set<std::string> removed;                // parts the new package leaves out
  std::map<std::string, std::string> replaced;  // part name to its new bytes
  std::map<std::string, SheetOp> sheet_ops;     // worksheet to its merged operation
  std::map<std::string, std::string> strip;     // part name to the local name to strip
};

// `archive` is the source read as a ZIP archive; `parts` the parts the
// strict read held (lower-cased names); `limit` bounds any part read from
// the archive to be edited. A part read from the archive must have the size
// and digest its member records (else Error::Verification "source changed
// while its parts were edited: {}"); a failed archive read is an error. A
// relationships part that leaves the package takes its Override with it.
// The new bytes of replacing edits are moved out of `edits`.
Result<EditedParts> edit_parts(const zip::ZipReader& archive, const std::vector<Member>& members,
                               const PartMap& parts, std::vector<Edit> edits, std::uint64_t limit);

// The edited relationships parts that hold no relationship any more (or
// whose new bytes are not UTF-8), in key order.
std::vector<std::string> emptied_relationship_parts(const std::map<std::string, std::string>& replaced);

}  // namespace korvane
