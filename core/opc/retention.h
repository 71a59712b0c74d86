// Which members' bytes the strict reader holds in memory for later steps,
// within the run's budgets.
#pragma once

#include <cstdint>
#include <string_view>

#include "vocabulary/resource_limits.h"
#include "vocabulary/result.h"

namespace korvane::opc {

// Which parts a read holds: all that later steps use, or only those that
// the package and workbook checks read (the re-read of a written copy).
enum class Retention { All, PackageOnly };

// Running totals of the parts held so far in one read.
struct RetentionBudget {
  std::uint64_t metadata = 0;  // content types, relationships and the optional metadata parts
  std::uint64_t drawings = 0;
  // What the optional parts may hold together: half of what the declared
  // sizes of the needed parts leave of Limits.held_bytes.
  std::uint64_t optional_room = 0;
  Retention retention = Retention::All;
};

// Whether the member with the ASCII-lower-cased name `name` is one that the
// read must hold (content types, relationships, "xl/workbook.xml").
bool is_needed_part(std::string_view name);

// Whether to hold the member with the ASCII-lower-cased name `name` and the
// declared size `size`, drawing on `budget`. The content types, the
// relationships parts and "xl/workbook.xml" are needed, so their not fitting
// fails the read; styles, pivot cache definitions, tables and drawings are
// held only when they fit, also within the budget's optional room, and never
// under Retention::PackageOnly.
Result<bool> retain_member(std::string_view name, std::uint64_t size, RetentionBudget& budget,
                           const Limits& limits);

}  // namespace korvane::opc
