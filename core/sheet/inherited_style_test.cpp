#include "sheet/inherited_style.h"

#include <gtest/gtest.h>

#include <map>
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

// Where format 0 is not what a position that nothing styles shows, no cell
// there matches it, for its look or its protection; a styled row or column
// still gives its format.
TEST(BlankMatchesInherited, WhereFormat0IsNotWhatAnUnstyledPositionShows) {
  constexpr std::uint32_t kNone = 4294967295u;
  const struct {
    std::optional<std::uint32_t> row;
    std::optional<std::uint32_t> column;
    std::uint32_t cell;
    bool expected;
  } cases[] = {
      {std::nullopt, std::nullopt, 0, false}, {std::nullopt, std::nullopt, 3, false}, {0, std::nullopt, 0, true},
      {std::nullopt, 0, 0, true},             {7, std::nullopt, 7, true},             {std::nullopt, 5, 5, true},
  };
  for (const auto& c : cases) {
    const bool row = c.row.has_value(), column = c.column.has_value();
    EXPECT_EQ(blank_matches_inherited(c.cell, row, c.row.value_or(0), column, c.column.value_or(0), {0, 3}, kNone),
              c.expected)
        << c.cell << " row " << c.row.value_or(0) << " column " << c.column.value_or(0);
    EXPECT_EQ(protection_matches_inherited(c.cell, row, c.row.value_or(0), column, c.column.value_or(0), {}, kNone),
              c.expected)
        << c.cell << " row " << c.row.value_or(0) << " column " << c.column.value_or(0);
  }
}

// Formats 2 and 3 protect alike, 4 unlocks; 5 and 6 protect as readers
// read apart (styles::kUnsureProtection).
TEST(ProtectionMatchesInherited, UnsureFormatsMatchOnlyThemselves) {
  const std::map<std::uint32_t, std::uint8_t> protections = {
      {4, 0b01'01'01}, {5, styles::kUnsureProtection}, {6, styles::kUnsureProtection}};
  const struct {
    std::optional<std::uint32_t> row;
    std::uint32_t cell;
    bool expected;
  } cases[] = {
      {std::nullopt, 2, true}, {3, 2, true},  {std::nullopt, 4, false}, {5, 5, true},
      {std::nullopt, 5, false}, {5, 6, false}, {6, 0, false},           {5, 4, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(protection_matches_inherited(c.cell, c.row.has_value(), c.row.value_or(0), false, 0, protections),
              c.expected)
        << c.cell << " row " << c.row.value_or(0);
  }
}

}  // namespace
}  // namespace korvane::sheet
