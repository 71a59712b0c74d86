/*
 * Tests hoisted_cols, which takes a cols element as parsed events and a map from column to style
 * index, and returns events in which each mapped column has a col of that style. Existing col
 * ranges are cut into pieces around styled columns, and each piece keeps its other attributes.
 * Columns that no col covers get new cols at the given default width, and neighbouring new columns
 * of one style share one col. Each result is written back as markup and compared as text.
 */
#include "sheet/hoisted_cols.h"

#include <gtest/gtest.h>

#include "testing/worksheet_runs.h"

namespace korvane::sheet {
namespace {

using Styles = std::map<std::uint32_t, std::uint32_t>;
// Passed as the room bound of every call; only the overlap test expects a call to fail under it.
constexpr std::uint64_t kRoom = 1 << 20;
// Width written on each new col, seen as width="8.5" in the expected markup; pieces of an existing
// col keep that col's width instead.
constexpr std::string_view kWidth = "8.5";

// Runs the hoist and returns its markup; a failed call records a test failure and yields an empty
// string, so the comparison fails too.
std::string hoisted(std::string_view cols, const Styles& styles, std::string_view prefix = "") {
  const auto result = hoisted_cols(testing::events_of(cols), styles, prefix, kWidth, kRoom);
  EXPECT_TRUE(result.has_value());
  return result ? testing::markup_of(*result) : std::string();
}

TEST(HoistedCols, WorkedExamples) {
  // Columns 1 to 3 share style 5 and become one new col, while 7 and 8 differ in style and stay
  // apart; an empty input gets a whole cols element.
  EXPECT_EQ(hoisted("", {{1, 5}, {2, 5}, {3, 5}, {7, 9}, {8, 4}}),
            "<cols><col min=\"1\" max=\"3\" width=\"8.5\" style=\"5\"/><col min=\"7\" max=\"7\" width=\"8.5\" style=\"9\"/>"
            "<col min=\"8\" max=\"8\" width=\"8.5\" style=\"4\"/></cols>");
  // Indented: the white space around the child comes first, as one text.
  EXPECT_EQ(hoisted("<cols>\n    <col min=\"1\" max=\"6\" width=\"12\" customWidth=\"1\" style=\"3\"/>\n  </cols>",
                    {{3, 8}, {4, 8}, {6, 2}, {9, 8}}),
            "<cols>\n    \n  "
            "<col min=\"1\" max=\"2\" width=\"12\" customWidth=\"1\" style=\"3\"/>"
            "<col min=\"3\" max=\"4\" width=\"12\" customWidth=\"1\" style=\"8\"/>"
            "<col min=\"5\" max=\"5\" width=\"12\" customWidth=\"1\" style=\"3\"/>"
            "<col min=\"6\" max=\"6\" width=\"12\" customWidth=\"1\" style=\"2\"/>"
            "<col min=\"9\" max=\"9\" width=\"8.5\" style=\"8\"/></cols>");
  // Column 3 lies outside the col over 10 to 12, so it gets a new col placed before that one, and
  // the col's separate end tag is written self-closing.
  EXPECT_EQ(hoisted("<cols><col min=\"10\" max=\"12\" width=\"5\" style=\"4\"></col></cols>", {{3, 8}}),
            "<cols><col min=\"3\" max=\"3\" width=\"8.5\" style=\"8\"/><col min=\"10\" max=\"12\" width=\"5\" style=\"4\"/></cols>");
}

TEST(HoistedCols, JoinedTextsReadBackAsTheyWereWritten) {
  const auto result = hoisted_cols(
      testing::events_of("<cols>\n  <col min=\"1\" max=\"1\"/>\n  <!--x-->\n  <col min=\"2\" max=\"2\"/>\n</cols>"),
      {{1, 4}}, "", kWidth, kRoom);
  ASSERT_TRUE(result);
  // The result must already hold adjacent texts as one event, as a reader of its markup would, so
  // reparsing gives back the same events.
  EXPECT_EQ(testing::events_of(testing::markup_of(*result)), *result);
}

TEST(HoistedCols, EdgeCases) {
  // Each case has a name printed when it fails, the input cols markup, the column styles and the
  // expected markup.
  const struct {
    const char* what;
    const char* cols;
    Styles styles;
    const char* expected;
  } cases[] = {
      {"wholly hoisted with one style", "<cols><col style=\"8\" max=\"2\" min=\"1\" width=\"3\"/></cols>",
       {{1, 8}, {2, 8}}, "<cols><col min=\"1\" max=\"2\" width=\"3\" style=\"8\"/></cols>"},
      {"max below min is kept as it was", "<cols><col min=\"3\" max=\"1\" style=\"4\"/></cols>", {{2, 7}},
       "<cols><col min=\"2\" max=\"2\" width=\"8.5\" style=\"7\"/><col min=\"3\" max=\"1\" style=\"4\"/></cols>"},
      {"the own style of a piece stays as written", "<cols><col min=\"1\" max=\"3\" style=\"&#2;\"/></cols>",
       {{2, 7}},
       "<cols><col min=\"1\" max=\"1\" style=\"&#2;\"/><col min=\"2\" max=\"2\" style=\"7\"/>"
       "<col min=\"3\" max=\"3\" style=\"&#2;\"/></cols>"},
      {"max unreadable is kept as it was", "<cols><col min='2' max='x' s='a\"b'/></cols>", {{1, 7}},
       "<cols><col min='2' max='x' s='a\"b'/><col min=\"1\" max=\"1\" width=\"8.5\" style=\"7\"/></cols>"},
      // Readers ignore a col without min: it covers nothing, so its
      // columns stay at the default width.
      {"without min is kept as it was", "<cols><col max=\"3\" width=\"4\" style=\"1\"/></cols>", {{2, 6}},
       "<cols><col max=\"3\" width=\"4\" style=\"1\"/><col min=\"2\" max=\"2\" width=\"8.5\" style=\"6\"/></cols>"},
      {"from column 0", "<cols><col min=\"0\" max=\"3\" style=\"1\"/></cols>", {{2, 6}},
       "<cols><col min=\"0\" max=\"1\" style=\"1\"/><col min=\"2\" max=\"2\" style=\"6\"/>"
       "<col min=\"3\" max=\"3\" style=\"1\"/></cols>"},
      {"cut over the whole claimed range", "<cols><col min=\"1\" max=\"2147483647\" style=\"2\"/></cols>", {{5, 8}},
       "<cols><col min=\"1\" max=\"4\" style=\"2\"/><col min=\"5\" max=\"5\" style=\"8\"/>"
       "<col min=\"6\" max=\"2147483647\" style=\"2\"/></cols>"},
      {"runs either side of a covered column", "<cols><col min=\"6\" max=\"6\"/></cols>", {{5, 1}, {6, 1}, {7, 1}},
       "<cols><col min=\"5\" max=\"5\" width=\"8.5\" style=\"1\"/><col min=\"6\" max=\"6\" style=\"1\"/>"
       "<col min=\"7\" max=\"7\" width=\"8.5\" style=\"1\"/></cols>"},
      {"single quotes become double", "<cols><col min='1' max='2' w='a\"b'/></cols>", {{2, 3}},
       "<cols><col min=\"1\" max=\"1\" w=\"a&quot;b\"/>"
       "<col min=\"2\" max=\"2\" w=\"a&quot;b\" style=\"3\"/></cols>"},
      // Readers show a col without a width at zero width: so do its pieces.
      {"pieces of a col without a width", "<cols><col min=\"1\" max=\"3\" style=\"2\"/></cols>", {{3, 0}, {4, 0}},
       "<cols><col min=\"1\" max=\"2\" style=\"2\"/><col min=\"3\" max=\"3\" style=\"0\"/>"
       "<col min=\"4\" max=\"4\" width=\"8.5\" style=\"0\"/></cols>"},
      {"a self-closing container", "<x:cols a=\"1\"/>", {{1, 2}},
       "<x:cols a=\"1\"><x:col min=\"1\" max=\"1\" width=\"8.5\" style=\"2\"/></x:cols>"},
      {"nothing to hoist", "<cols>\n<col min=\"3\" max=\"1\"/></cols>", {},
       "<cols>\n<col min=\"3\" max=\"1\"/></cols>"},
  };
  for (const auto& c : cases) EXPECT_EQ(hoisted(c.cols, c.styles), c.expected) << c.what;
  // With no cols in the input, the prefix names the new container and its children, here x:cols
  // and x:col.
  EXPECT_EQ(hoisted("", {{1, 2}}, "x"), "<x:cols><x:col min=\"1\" max=\"1\" width=\"8.5\" style=\"2\"/></x:cols>");
}

TEST(HoistedCols, OverlappingDefinitionsCannotGrowWithoutBound) {
  std::string cols = "<cols>";
  for (int i = 0; i < 1000; ++i) cols += "<col min=\"1\" max=\"16384\"/>";
  cols += "</cols>";
  Styles every_other;
  // Styling each odd column makes every column differ from its neighbours, so one copy would cut
  // into 16384 one-column pieces and all copies into about 16.4 million; the call is expected to
  // return no value instead.
  for (std::uint32_t column = 1; column <= 16384; column += 2) every_other[column] = 1;
  EXPECT_FALSE(hoisted_cols(testing::events_of(cols), every_other, "", kWidth, kRoom).has_value());
}

}  // namespace
}  // namespace korvane::sheet
