#include "support/display_path.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(DisplayPathTest, ReplacesEachInvalidSequenceOnce) {
  const std::pair<std::string, std::string> cases[] = {
      {"/out/b\xC3\xA9.xlsx", "/out/b\xC3\xA9.xlsx"},                   // valid text is kept
      {"/out/b\xC3\xA9\xFF.xlsx", "/out/b\xC3\xA9\xEF\xBF\xBD.xlsx"},   // a byte that never starts one
      {"a\xE2\x82z", "a\xEF\xBF\xBDz"},                                 // a cut-off character: one mark
      {"a\xF0\x9F\x98", "a\xEF\xBF\xBD"},                               // cut off at the end
      {"\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},                         // stray continuation bytes
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                         // an overlong form
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},         // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xE2\x82\xAC\xE2", "\xE2\x82\xAC\xEF\xBF\xBD"},
  };
  for (const auto& [bytes, shown] : cases) EXPECT_EQ(display_path(bytes), shown) << bytes;
}

}  // namespace
}  // namespace korvane
