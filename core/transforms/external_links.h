// The external-links reduction: strips the cached values (sheetDataSet) of
// every external-link part while the package is written.
#pragma once

#include <optional>
#include <vector>

#include "opc/source_workbook.h"
#include "transforms/plan_types.h"

namespace korvane::transforms::external_links {

// A position in the member list.
struct LinkCursor {
  const std::vector<Member>& members;
  std::size_t next = 0;
};

// The strip of the next external-link part, or nothing at the end; moves
// the cursor past every member it looks at.
std::optional<Edit> next_link_part(LinkCursor& cursor);

}  // namespace korvane::transforms::external_links
