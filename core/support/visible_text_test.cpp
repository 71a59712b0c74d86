#include "support/visible_text.h"

#include <gtest/gtest.h>

#include <sstream>

namespace korvane::text {
namespace {

TEST(VisibleTextTest, EscapesEveryControlCharacterAndReplacesIllFormedBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {"/in/b\xC3\xA9 \"x\".xlsx", "/in/b\xC3\xA9 \"x\".xlsx"},  // printable text is kept
      {"rXa\nother.xlsx: shrunk\r", "rXa\\nother.xlsx: shrunk\\r"},
      {"a\tb", "a\\tb"},
      {"\x1b[2J", "\\x1b[2J"},                                  // ESC cannot start a command
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x01\x1f\x7f", "\\x01\\x1f\\x7f"},                      // C0 ends and DEL
      {"\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F", "\\u0080\\u0085\\u009b\\u009f"},  // C1
      {"\xC2\xA0\xE2\x80\xA8", "\xC2\xA0\xE2\x80\xA8"},         // past C1: kept
      {"C:\\n", "C:\\\\n"},                                     // a backslash is no escape
      {"\x9B" "2J", "\xEF\xBF\xBD" "2J"},                       // a bare C1 byte is no UTF-8
      {"a\xE2\x82\n", "a\xEF\xBF\xBD\\n"},                      // a cut-off character, one mark
      {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"", ""},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(visible_text(text), shown) << shown;
    std::ostringstream written;
    write_visible_text(written, text);
    EXPECT_EQ(written.str(), shown);
  }
}

}  // namespace
}  // namespace korvane::text
