#include "sheet/inherited_style.h"

#include <gtest/gtest.h>

#include <optional>

namespace korvane::sheet {
namespace {

TEST(BlankMatchesInherited, Table) {
  const struct {
    std::optional<std::uint32_t> row;
    std::optional<std::uint32_t> column;
    std::uint32_t cell;
    styles::FormatSet invisible;
    bool expected;
  } cases[] = {
      {std::nullopt, std::nullopt, 0, {}, true},
      {std::nullopt, std::nullopt, 3, {}, false},
      {std::nullopt, std::nullopt, 3, {0, 3}, true},
      {std::nullopt, 5, 5, {}, true},
      {std::nullopt, 5, 0, {}, false},
      {7, std::nullopt, 7, {}, true},
      {7, 5, 7, {}, false},
      {7, 5, 7, {5, 7}, true},
      {std::nullopt, std::nullopt, 3, {3}, false},  // only one side draws nothing
      {7, std::nullopt, 0, {}, false},              // a styled row does not give format 0
      {7, 5, 5, {}, false},                         // the row must match as well
      {0, std::nullopt, 0, {}, true},               // a row styled with format 0
      {std::nullopt, std::nullopt, 4294967295u, {4294967295u}, false},
      {4294967295u, std::nullopt, 4294967295u, {}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(blank_matches_inherited(c.cell, c.row.has_value(), c.row.value_or(0), c.column.has_value(),
                                      c.column.value_or(0), c.invisible),
              c.expected)
        << c.cell << " row " << c.row.value_or(0) << " column " << c.column.value_or(0);
  }
}

}  // namespace
}  // namespace korvane::sheet
