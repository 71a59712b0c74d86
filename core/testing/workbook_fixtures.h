// Small in-memory workbook records for tests of planning and measuring.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "opc/source_workbook.h"

namespace korvane::testing {

Member member(std::string name, std::uint64_t compressed_size = 10,
              std::optional<std::string> content_type = std::nullopt);

SourceWorkbook workbook_with(std::vector<Member> members);

}  // namespace korvane::testing
