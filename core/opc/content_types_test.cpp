/*
 * Checks ContentTypes::get against a table of names: overrides match in any letter case, defaults
 * go by the text after the last dot, and a name with no dot is looked up whole.
 */
#include "opc/content_types.h"

#include <gtest/gtest.h>

namespace korvane::opc {
namespace {

TEST(ContentTypesTest, OverrideThenDefaultByLastExtension) {
  ContentTypes types;
  types.overrides["xl/workbook.xml"] = "main";
  types.defaults["xml"] = "application/xml";
  types.defaults["data"] = "data-type";
  types.defaults[""] = "no-extension";

  // "ends.with." has an empty extension and hits the empty-key default. "xl/data" fails because
  // the key "data" is never tried for it.
  const std::pair<const char*, std::optional<std::string_view>> cases[] = {
      {"XL/Workbook.XML", "main"},
      {"xl/workbook.xml", "main"},
      {"xl/styles.xml", "application/xml"},
      {"xl/STYLES.Xml", "application/xml"},
      {"data", "data-type"},
      {"xl/data", std::nullopt},  // looked up whole: "xl/data" is no extension
      {"a.b.DATA", "data-type"},
      {"ends.with.", "no-extension"},
      {"xl/media/image1.emf", std::nullopt},
  };
  // Each name is streamed into the failure message, so a mismatch shows which row broke.
  for (const auto& [name, type] : cases) EXPECT_EQ(types.get(name), type) << name;
}

}  // namespace
}  // namespace korvane::opc
