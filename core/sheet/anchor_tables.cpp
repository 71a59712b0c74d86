/*
 * Reads a worksheet's relationships part, follows each internal table relationship to its table
 * part, and widens the scan's anchored extent by each table's range. tables_unresolved ends true
 * unless the sheet had at least one table and every one was both found and fully read. Errors from
 * the relationships parser or the table reader are returned as they are.
 */
#include "sheet/anchor_tables.h"

#include <string>
#include <vector>

#include "opc/part_names.h"
#include "sheet/table_extent.h"
#include "support/text.h"

namespace korvane::sheet {
namespace {

// Matches on the end of the relationship type only, so any type ending in /table counts.
bool is_table_type(std::string_view type) { return type.ends_with("/table"); }

}  // namespace

Status anchor_tables(std::string_view sheet_part, SheetScan& scan, const PartMap& parts,
                     const opc::NameMap& member_names, const Limits& limits, ProgressCallback& progress) {
  // The sheet name is lowercased first, so a name given in any letter case looks up the same
  // relationships part name.
  const std::string rels_name = opc::relationships_part_of(text::ascii_lowercase(sheet_part));
  const auto rels = parts.find(rels_name);
  // With no relationships part, the scan is left untouched, and that includes its flag.
  if (rels == parts.end()) return {};

  // This lookup is not part of the package-wide relationship count.
  std::uint64_t counter = 0;
  KORVANE_ASSIGN_OR_RETURN(const opc::RelationshipPart part,
                           opc::parse_relationships(rels_name, rels->second, member_names, limits, progress, counter));

  std::vector<const std::string*> tables;
  for (const auto& [id, relationship] : part.relationships) {
    if (!relationship.external && is_table_type(relationship.type)) tables.push_back(&relationship.target);
  }
  if (tables.empty()) {
    // With no internal table relationship, the flag is set, even if it was clear before.
    scan.tables_unresolved = true;
    return {};
  }

  bool resolved = true;
  for (const std::string* target : tables) {
    const auto table = parts.find(*target);
    if (table == parts.end()) {
      resolved = false;
      // A table part that is not held marks the sheet unresolved, but the loop goes on, so the
      // tables that are held still widen the extent.
      continue;
    }
    KORVANE_ASSIGN_OR_RETURN(const sheet::RangeReach reach, sheet::table_extent(table->second, *target));
    scan.anchored_extent.widen(reach.reach.row, reach.reach.col);
    // A table whose range does not read may cover any cell.
    if (!reach.all_read) resolved = false;
  }
  scan.tables_unresolved = !resolved;
  return {};
}

}  // namespace korvane::sheet
