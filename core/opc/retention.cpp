/*
 * Decides member by member which parts the strict reader keeps in memory. Needed parts face hard
 * limits and fail the read when too large. Optional metadata and drawings are held only while they
 * fit several budgets at once; otherwise they are skipped without error.
 */
#include "opc/retention.h"

namespace korvane::opc {
namespace {

bool is_optional_metadata(std::string_view name) {
  return name.ends_with(".xml") &&
         (name == "xl/styles.xml" || name.starts_with("xl/pivotcache/pivotcachedefinition") ||
          name.starts_with("xl/tables/table"));
}

bool is_drawing(std::string_view name) {
  return name.ends_with(".xml") && name.starts_with("xl/drawings/drawing");
}

// Takes `size` from a budget of `total` only when it fits whole.
bool take_if_fits(std::uint64_t size, std::uint64_t part_limit, std::uint64_t& total,
                  std::uint64_t total_limit) {
  // total is checked against total_limit first, so the subtraction cannot wrap. With total 90 and
  // limit 100, a size of 10 fits and total becomes 100, while a size of 11 is refused.
  if (size > part_limit || total > total_limit || size > total_limit - total) return false;
  total += size;
  return true;
}

}  // namespace

bool is_needed_part(std::string_view name) {
  return name == "[content_types].xml" || name.ends_with(".rels") || name == "xl/workbook.xml";
}

Result<bool> retain_member(std::string_view name, std::uint64_t size, RetentionBudget& budget,
                           const Limits& limits) {
  if (name == "[content_types].xml" || name.ends_with(".rels")) {
    // Content types and relationships parts draw on the same metadata total as the optional
    // metadata parts; a failed reservation fails the read.
    KORVANE_TRY(engine::reserve_metadata(size, budget.metadata, limits));
    return true;
  }
  if (name == "xl/workbook.xml") {
    if (size > limits.workbook_part_bytes) return Error::resource_limit("workbook part bytes");
    return true;
  }
  // Checked before the category, so under PackageOnly, or when optional room is short, no optional
  // part is held.
  if (budget.retention == Retention::PackageOnly || size > budget.optional_room) return false;
  bool held = false;
  if (is_optional_metadata(name)) {
    held = take_if_fits(size, limits.metadata_part_bytes, budget.metadata, limits.total_metadata_bytes);
  } else if (is_drawing(name)) {
    held = take_if_fits(size, limits.drawing_part_bytes, budget.drawings, limits.total_drawing_bytes);
  }
  // Room is spent only on a part that was actually taken.
  if (held) budget.optional_room -= size;
  return held;
}

}  // namespace korvane::opc
