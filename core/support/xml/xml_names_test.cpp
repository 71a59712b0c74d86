#include "support/xml/xml_names.h"

#include <gtest/gtest.h>

namespace korvane::xml {
namespace {

TEST(XmlNames, NamesOfEveryScriptAndNothingElse) {
  const struct {
    const char* text;
    bool name;
  } cases[] = {
      {"worksheet", true}, {"x:row", true}, {"_x", true}, {":", true}, {"a-1.b", true},
      {"\xC3\xA9l\xC3\xA9ment", true},               // Latin letters
      {"\xD0\xBB\xD0\xB8\xD1\x81\xD1\x82", true},    // Cyrillic
      {"\xE8\xA1\xA8\xE3\x83\xBC", true},            // CJK and a Katakana length mark
      {"\xF0\x9D\x90\x80", true},                    // U+1D400, past the basic plane
      {"a\xC2\xB7\xCC\x81\xE2\x80\xBF", true},       // middle dot, combining accent, tie: after the first only
      {"", false}, {"1a", false}, {".a", false}, {"-a", false}, {"\xC2\xB7", false}, {"\xCC\x81", false},
      {"a b", false}, {"a\"", false}, {"a'", false}, {"a=", false}, {"a<", false}, {"a>", false}, {"a/", false},
      {"a&", false}, {"a;", false}, {"a,", false}, {"a!", false},
      {"a\xC3\x97", false},          // U+00D7, the multiplication sign
      {"a\xC2\xA0", false},          // U+00A0, a space
      {"a\xE2\x80\x8B", false},      // U+200B, zero width space
      {"a\xE2\x86\x92", false},      // U+2192, an arrow
      {"a\xEF\xBF\xBF", false},      // U+FFFF
      {"a\xF3\xB0\x80\x80", false},  // U+F0000, private use past the names
      {"a\xE9", false}, {"a\xC3", false}, {"a\xC1\xA9", false}, {"a\xED\xA0\x80", false},  // not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(is_name(c.text), c.name) << c.text;
}

}  // namespace
}  // namespace korvane::xml
