#include "support/unicode_case.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

#include "vocabulary/memory_account.h"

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
      {"A\xFF", "a\xEF\xBF\xBD"},                      // an invalid byte becomes U+FFFD
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(unicode_lowercase(in), out) << in;
}

// Its buffers come from operator new: a long name that the workbook's
// account cannot hold fails it as memory, whole, at the first refusal.
TEST(UnicodeCaseTest, ANameTooLongForTheAccountFailsAsMemory) {
  if (!operator_new_is_charged) GTEST_SKIP() << "AddressSanitizer's own operator new is kept";
  const std::string name(1'000'000, 'A');
  // The second ceiling holds the UTF-16 text but not its lower case; the
  // third both, since the UTF-16 input is freed before the result is made.
  for (const std::uint64_t ceiling : {500'000u, 3'000'000u, 4'200'000u}) {
    MemoryAccount account(ceiling);
    std::string lowered;
    bool refused = false;
    {
      const ChargedScope scope(account);  // the checks allocate: they come after it
      try {
        lowered = unicode_lowercase(name);
      } catch (const std::bad_alloc&) {
        refused = true;
      }
    }
    EXPECT_EQ(refused, ceiling < 4'000'000) << ceiling;
    EXPECT_EQ(lowered, refused ? std::string() : std::string(1'000'000, 'a')) << ceiling;
    EXPECT_EQ(account.used() == 0, refused) << ceiling;  // all given back, or the result held
  }
}

}  // namespace
}  // namespace korvane::text
