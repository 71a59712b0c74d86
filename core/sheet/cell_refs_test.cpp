/*
 * Checks the reference readers against tables of inputs and results, the table cases printing
 * their input on failure. parse_ref is held to its strict form, while parse_ref_without_dollars
 * and parse_range_ref relax it by dropping dollar signs and, for ranges, folding case.
 * range_extent and range_reach show how whole columns, whole rows and unreadable parts change the
 * reach and the all_read flag. for_each_token, column_name and literal_extent are checked on their
 * own, column_name also round-tripped through parse_ref.
 */
#include "sheet/cell_refs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvane::sheet {
namespace {

// parse_ref bounds only the column, so "A0" reads as row 0; a row past the 32-bit range fails only
// because the decimal reader refuses it.
TEST(CellRefs, ParseRef) {
  const struct {
    const char* text;
    std::optional<CellRef> expected;
  } cases[] = {
      {"A1", CellRef{1, 1}},
      {"XFD1048576", CellRef{16384, 1048576}},
      {"A0", CellRef{1, 0}},
      {"B007", CellRef{2, 7}},
      {"A4294967295", CellRef{1, 4294967295u}},
      {"XFE1", std::nullopt},
      {"AAAA1", std::nullopt},
      {"a1", std::nullopt},
      {"$A$1", std::nullopt},
      {"A", std::nullopt},
      {"1", std::nullopt},
      {"A1B", std::nullopt},
      {"A-1", std::nullopt},
      {"A+1", std::nullopt},
      {"A 1", std::nullopt},
      {"Sheet1!A1", std::nullopt},
      {"", std::nullopt},
      {"A4294967296", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_ref(c.text), c.expected) << c.text;
}

TEST(CellRefs, ParseRefWithoutDollars) {
  EXPECT_EQ(parse_ref_without_dollars("$B$12"), (CellRef{2, 12}));
  // Every dollar sign is dropped wherever it stands, so "B$1$2" reads as B12.
  EXPECT_EQ(parse_ref_without_dollars("B$1$2"), (CellRef{2, 12}));
  EXPECT_EQ(parse_ref_without_dollars("B12"), (CellRef{2, 12}));
  EXPECT_EQ(parse_ref_without_dollars("$"), std::nullopt);
  // Only parse_range_ref folds case, so a lower-case column still fails here.
  EXPECT_EQ(parse_ref_without_dollars("$b$1"), std::nullopt);
}

TEST(CellRefs, TokensSplitOnUnicodeWhiteSpace) {
  const struct {
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {" \t\r\n", {}},
      {"A1", {"A1"}},
      {"  A1:B2\n\tC3  ", {"A1:B2", "C3"}},
      {"A1\u00a0B2\u3000C3", {"A1", "B2", "C3"}},  // no-break and ideographic spaces
      {"A1\xff B2", {"A1\xff", "B2"}},              // a stray byte stays in its token
  };
  for (const auto& c : cases) {
    std::vector<std::string> tokens;
    for_each_token(c.text, [&](std::string_view token) { tokens.emplace_back(token); });
    EXPECT_EQ(tokens, c.expected) << c.text;
  }
}

TEST(CellRefs, CellPosition) {
  EXPECT_EQ(cell_position(xml::OwnedEvent(xml::EventKind::EmptyTag, "c r=\"C7\" s=\"1\"").view()), (CellRef{3, 7}));
  EXPECT_EQ(cell_position(xml::OwnedEvent(xml::EventKind::EmptyTag, "c s=\"1\"").view()), std::nullopt);
  // cell_position goes through parse_ref, so a lower-case r attribute gives no position.
  EXPECT_EQ(cell_position(xml::OwnedEvent(xml::EventKind::EmptyTag, "c r=\"c7\"").view()), std::nullopt);
}

// column_name does no bounds check: 16,385 still yields "XFE", which parse_ref then refuses.
TEST(CellRefs, ColumnName) {
  const struct {
    std::uint32_t column;
    const char* name;
  } cases[] = {{0, ""}, {1, "A"}, {26, "Z"}, {27, "AA"}, {28, "AB"}, {702, "ZZ"}, {703, "AAA"}, {16384, "XFD"},
               {16385, "XFE"}};
  for (const auto& c : cases) EXPECT_EQ(column_name(c.column), c.name) << c.column;
  for (std::uint32_t column = 1; column <= kMaxColumn; ++column) {
    ASSERT_EQ(parse_ref(column_name(column) + "1"), (CellRef{column, 1}));
  }
}

TEST(CellRefs, RangeExtent) {
  const struct {
    const char* text;
    // A range from row 1 or below to kMaxRow or beyond leaves the row at 0, so "A0:A1048577"
    // widens only the column; in "B2:zz:D9" the unreadable middle is skipped and B2 and D9 count.
    CellRef expected;  // (column, row)
  } cases[] = {
      {"A1:B2 D5", {4, 5}},
      {"$B$2:$C$3", {3, 3}},
      {"A1:A1048576", {1, 0}},
      {"A1:XFD1", {0, 1}},
      {"A2:XFD5", {0, 5}},
      {"A1:XFD1048576", {0, 0}},
      // Whole columns and rows read as the ranges of cells they cover.
      {"A:A 3:3", {1, 3}},
      {"$b:$D", {4, 0}},
      {"2:5", {0, 5}},
      {"1:1048576", {0, 0}},
      // Column letters of either case, as readers read a merge.
      {"a1:h1", {8, 1}},
      {"$c$4", {3, 4}},
      {"B2:C3:D9", {4, 9}},
      {"D9:B2", {4, 9}},
      {"B2:zz:D9", {4, 9}},
      {"A1::C4", {3, 4}},
      {"Sheet1!A1", {0, 0}},
      {"A0:A1048577", {1, 0}},
      {"  C3\n\tE1\xe2\x80\x83" "B9 ", {5, 9}},  // an em space separates too
      {"", {0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(range_extent(c.text), c.expected) << c.text;
}

// A reference that reads as no cell, column or row makes the ranges
// unread, so that the passes keep what they cannot place.
TEST(CellRefs, RangesThatDoNotRead) {
  const struct {
    const char* text;
    bool all_read;
  } cases[] = {
      {"A1:B2 D5", true}, {"a1:h1", true},       {"A:A 3:3", true},   {"", true},         {"  ", true},
      {"Sheet1!A1", false}, {"A1::C4", false},  {"B2:zz:D9", false}, {"A", false},       {"A:3", false},
      {"XFE1", false},    {"A1:B2 #REF!", false}, {"A1:", false},    {"1:XFE", false},
  };
  // "A:3" and "1:XFE" mix or overflow their line kinds, so whole_lines refuses them and no part
  // reads as a cell.
  for (const auto& c : cases) EXPECT_EQ(range_reach(c.text).all_read, c.all_read) << c.text;
}

// literal_extent has no whole-line or whole-grid handling: the full grid counts at its limits, and
// "A:A" reads no part.
TEST(CellRefs, LiteralExtent) {
  EXPECT_EQ(literal_extent("A1:XFD1048576"), (CellRef{16384, 1048576}));
  EXPECT_EQ(literal_extent("B2:C3:D9"), (CellRef{4, 9}));
  EXPECT_EQ(literal_extent("a1:C3"), (CellRef{3, 3}));
  EXPECT_EQ(literal_extent("D1 A7"), (CellRef{4, 7}));
  EXPECT_EQ(literal_extent("A:A"), (CellRef{0, 0}));
}

}  // namespace
}  // namespace korvane::sheet
