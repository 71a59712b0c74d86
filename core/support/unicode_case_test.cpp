#include "support/unicode_case.h"

#include <gtest/gtest.h>

namespace korvane::text {
namespace {

TEST(UnicodeCaseTest, LowerCasesBeyondAscii) {
  const std::pair<const char*, const char*> cases[] = {
      {"Data", "data"},
      {"DATA", "data"},
      {"\xC3\x84RGER", "\xC3\xA4rger"},                  // ÄRGER -> ärger
      {"\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x99\xCE\x91", "\xCF\x83\xCE\xBF\xCF\x86\xCE\xB9\xCE\xB1"},  // ΣΟΦΙΑ
      {"\xC4\xB0", "i\xCC\x87"},                         // İ -> i + combining dot (full mapping)
      {"\xD0\x9B\xD0\xB8\xD1\x81\xD1\x82", "\xD0\xBB\xD0\xB8\xD1\x81\xD1\x82"},  // Лист
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unicode_lowercase(in), out) << in;
}

}  // namespace
}  // namespace korvane::text
