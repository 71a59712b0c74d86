#include "sheet/worksheet_tags.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::sheet {
namespace {

xml::OwnedEvent tag(std::string raw) { return xml::OwnedEvent(xml::EventKind::StartTag, std::move(raw)); }

TEST(WorksheetTags, StyleAttr) {
  const struct {
    const char* raw;
    std::uint32_t expected;
  } cases[] = {
      {"c r=\"A1\"", 0},           {"c s=\"7\"", 7},          {"c s=\"+7\"", 7},
      {"c s=\"007\"", 7},          {"c s=\"\"", kUnreadableStyle}, {"c s=\"-1\"", kUnreadableStyle},
      {"c s=\"7.0\"", kUnreadableStyle},
      // Every reader skips white space before a number; one refuses a
      // number with white space after it (the readings are in
      // support/typed_value_readings.h).
      {"c s=\" 7\"", 7},            {"c s=\"&#10;+7\"", 7},
      {"c s=\"7&#9;\"", kUnreadableStyle}, {"c s=\"&#10;+7&#13; \"", kUnreadableStyle},
      {"c s=\"7 7\"", kUnreadableStyle}, {"c s=\" \"", kUnreadableStyle}, {"c s=\"&#160;7\"", kUnreadableStyle},
      {"c s=\"4294967296\"", kUnreadableStyle}, {"c s=\"4294967295\"", 4294967295u},
  };
  for (const auto& c : cases) EXPECT_EQ(style_attr(tag(c.raw).view(), "s"), c.expected) << c.raw;
}

// The spellings of the flag itself are in the engine's attribute spelling
// test, which copies rows of each.
TEST(WorksheetTags, RowStyleNeedsCustomFormat) {
  const struct {
    const char* raw;
    std::optional<std::uint32_t> style;
  } cases[] = {
      {"row customFormat=\"1\" s=\"4\"", 4u},
      {"row customFormat=\"true\"", 0u},
      {"row customFormat=\"1\" s=\" 4\"", 4u},
      // Styled for some reader and not for another.
      {"row customFormat=\" 1\" s=\"4\"", kUnreadableStyle},
      {"row customFormat=\"1\" s=\"4 \"", kUnreadableStyle},
      {"row customFormat=\"0\" s=\"4\"", std::nullopt},
      {"row s=\"4\"", std::nullopt},
      {"row customFormat=\"1\" s=\"x\"", kUnreadableStyle},
      // Styled for some reader and not for another: no style matches it.
      {"row customFormat=\"TRUE\" s=\"4\"", kUnreadableStyle},
      {"row customFormat=\"\"", kUnreadableStyle},
  };
  for (const auto& c : cases) EXPECT_EQ(row_style(tag(c.raw).view()), c.style) << c.raw;
}

TEST(WorksheetTags, RowSettings) {
  EXPECT_FALSE(row_has_settings(tag("row r=\"1\" spans=\"1:3\"").view()));
  EXPECT_FALSE(row_has_settings(tag("row r=\"1\" x14ac:dyDescent=\"0.25\"").view()));
  EXPECT_TRUE(row_has_settings(tag("row r=\"1\" ht=\"20\"").view()));
  EXPECT_TRUE(row_has_settings(tag("row hidden=\"0\"").view()));
  EXPECT_TRUE(row_has_settings(tag("row thickBot=\"1\"").view()));
  EXPECT_TRUE(row_has_settings(tag("row r=\"1\" spans=\"1:3\" s=\"2\"").view()));  // the last of several
  EXPECT_FALSE(row_has_settings(tag("row sx=\"1\" x:ht=\"20\" hiddenx=\"1\"").view()));
}

TEST(WorksheetTags, ProtectsSheetUnlessSheetIsPlainlyFalse) {
  const struct {
    const char* raw;
    bool protects;
  } cases[] = {
      {"sheetProtection sheet=\"1\"", true},
      {"sheetProtection sheet=\"true\"", true},
      {"sheetProtection sheet=\" true&#10;\"", true},
      // The flags a writer puts on every sheet, protected or not.
      {"sheetProtection objects=\"1\" scenarios=\"1\" selectUnlockedCells=\"1\"", false},
      {"sheetProtection", false},
      {"sheetProtection sheet=\"0\" objects=\"1\"", false},
      {"sheetProtection sheet=\"false\"", false},
      // Outside the schema's words some reader protects.
      {"sheetProtection sheet=\" 0 \"", true},
      {"sheetProtection sheet=\"FALSE\"", true},
      {"sheetProtection sheet=\"no\"", true},
      {"sheetProtection sheet=\"\"", true},
      // Another attribute of that local name is not the sheet flag.
      {"sheetProtection x:sheet=\"1\" sheets=\"1\"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(protects_sheet(tag(c.raw).view()), c.protects) << c.raw;
}

}  // namespace
}  // namespace korvane::sheet
