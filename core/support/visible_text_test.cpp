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
      {"\xC2\xA0\xE2\x80\xA7\xE2\x80\xAF", "\xC2\xA0\xE2\x80\xA7\xE2\x80\xAF"},  // other characters past C1: kept
      // Line and paragraph separators: a line end to some readers.
      {"&a\xE2\x80\xA8OTHER.xlsx: shrunk;\xE2\x80\xA9", "&a\\u2028OTHER.xlsx: shrunk;\\u2029"},
      // Bidi controls, each end of each range: the text keeps its order.
      {"\xD8\x9C\xE2\x80\x8E\xE2\x80\x8F", "\\u061c\\u200e\\u200f"},
      {"\xE2\x80\xAA\xE2\x80\xAE.xlsx", "\\u202a\\u202e.xlsx"},
      {"\xE2\x81\xA6\xE2\x81\xA9", "\\u2066\\u2069"},
      {"\xD8\x9B\xE2\x80\x8D\xE2\x81\xA5\xE2\x81\xAA", "\xD8\x9B\xE2\x80\x8D\xE2\x81\xA5\xE2\x81\xAA"},  // their neighbours
      {"C:\\n", "C:\\\\n"},                                     // a backslash is no escape
      {"\x9B" "2J", "\xEF\xBF\xBD" "2J"},                       // a bare C1 byte is no UTF-8
      {"a\xE2\x82\n", "a\xEF\xBF\xBD\\n"},                      // a cut-off character, one mark
      {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"", ""},
      // Long text, written in more than one piece: nothing past the first
      // pieces is lost, and escapes far in are still made.
      {std::string(100, 'a') + "\n" + std::string(100, 'b') + "\xE2\x80\xAE" + std::string(70, 'c'),
       std::string(100, 'a') + "\\n" + std::string(100, 'b') + "\\u202e" + std::string(70, 'c')},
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
