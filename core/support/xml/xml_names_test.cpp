#include "support/xml/xml_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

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

std::string utf8(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  const std::size_t length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  std::string bytes(length, '\0');
  for (std::size_t i = length - 1; i > 0; --i, c >>= 6) bytes[i] = static_cast<char>(0x80 | (c & 0x3F));
  bytes[0] = static_cast<char>(((0xFF00u >> length) & 0xFFu) | c);  // 110..., 1110... or 11110...
  return bytes;
}

// Each block of name characters above ASCII by its first and last code
// point and the neighbours just outside it, so that a block moved, widened
// or narrowed by one code point, or lost, shows.
TEST(XmlNames, TheEdgesOfEveryBlockOfNameCharacters) {
  const struct {
    char32_t c;
    bool starts, follows;
  } cases[] = {
      // Letters and the symbols among them, which may start a name.
      {0xBF, false, false}, {0xC0, true, true}, {0xD6, true, true}, {0xD7, false, false},
      {0xD8, true, true}, {0xF6, true, true}, {0xF7, false, false},
      {0xF8, true, true}, {0x2FF, true, true},  // 0x300 follows: combining marks
      {0x370, true, true}, {0x37D, true, true}, {0x37E, false, false},  // 0x36F: combining marks
      {0x37F, true, true}, {0x1FFF, true, true}, {0x2000, false, false},
      {0x200B, false, false}, {0x200C, true, true}, {0x200D, true, true}, {0x200E, false, false},
      {0x206F, false, false}, {0x2070, true, true}, {0x2122, true, true}, {0x218F, true, true}, {0x2190, false, false},
      {0x2BFF, false, false}, {0x2C00, true, true}, {0x2FEF, true, true}, {0x2FF0, false, false},
      {0x3000, false, false}, {0x3001, true, true}, {0xD7FF, true, true},  // 0xD800 on: surrogates, no UTF-8
      {0xF8FF, false, false}, {0xF900, true, true}, {0xFDCF, true, true}, {0xFDD0, false, false},
      {0xFDEF, false, false}, {0xFDF0, true, true}, {0xFFFD, true, true}, {0xFFFE, false, false},
      {0xFFFF, false, false}, {0x10000, true, true}, {0xEFFFF, true, true}, {0xF0000, false, false},
      // Those that may only follow: the middle dot, combining marks, ties.
      {0xB6, false, false}, {0xB7, false, true}, {0xB8, false, false},
      {0x300, false, true}, {0x36F, false, true},  // 0x2FF and 0x370 start names
      {0x203E, false, false}, {0x203F, false, true}, {0x2040, false, true}, {0x2041, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_name(utf8(c.c)), c.starts) << std::hex << "U+" << static_cast<std::uint32_t>(c.c) << " first";
    EXPECT_EQ(is_name("a" + utf8(c.c)), c.follows) << std::hex << "U+" << static_cast<std::uint32_t>(c.c) << " after a";
  }
}

}  // namespace
}  // namespace korvane::xml
